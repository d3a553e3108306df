(function () {
  'use strict';
  const data = JSON.parse(document.getElementById('mark-data').textContent);
  const g = data.timeline;
  const times = data.times;
  const frames = times.length;
  const image = document.querySelector('#timeline-box img.timeline');
  const layer = document.getElementById('marks');
  const preview = document.getElementById('preview');
  const hint = document.getElementById('preview-hint');
  const kEdgePx = 6;   // a press this near a page's edge takes the edge
  const kClickPx = 3;  // a press that moves less than this is a click

  let pages = data.pages.map(([first, last]) => ({ first, last }));
  let unit = data.unit;
  let drag = null;  // the press under way
  let hover = -1;   // the frame at the pointer, -1 when it is away

  // Frame i's place on the timeline, in the SVG's units, as the plot has it.
  function frameX(i) {
    return g.left + (times[i] - g.t0) / (g.t1 - g.t0) * g.plotWidth;
  }
  // The stretch of the timeline frame i stands for, as the plot's bands
  // have it: from its own time to the next frame's (the last one, as far as
  // the interval before it).
  function cellLeft(i) {
    return frameX(i);
  }
  function cellRight(i) {
    if (i + 1 < frames) return frameX(i + 1);
    return frames > 1 ? 2 * frameX(i) - frameX(i - 1) : frameX(i) + 4;
  }
  // The frame whose stretch holds x (before the first frame: the first).
  function frameAt(x) {
    let best = -1, first = 0;
    for (let i = 0; i < frames; i++) {
      if (frameX(i) <= x && (best < 0 || frameX(i) >= frameX(best))) best = i;
      if (frameX(i) < frameX(first)) first = i;
    }
    return best < 0 ? first : best;
  }
  // The boundary between two frames' stretches nearest to x: b is the one
  // before frame b (frames: after the last).
  function boundaryAt(x) {
    let best = 0;
    for (let b = 1; b <= frames; b++) {
      const at = b < frames ? cellLeft(b) : cellRight(frames - 1);
      const bestAt = best < frames ? cellLeft(best) : cellRight(frames - 1);
      if (Math.abs(at - x) < Math.abs(bestAt - x)) best = b;
    }
    return best;
  }
  // The pointer in the SVG's units, and one screen pixel in them.
  function pointerX(event) {
    const r = image.getBoundingClientRect();
    return (event.clientX - r.left) / r.width * g.width;
  }
  function pixel() {
    return g.width / image.getBoundingClientRect().width;
  }
  function clamp(v, lo, hi) {
    return Math.min(hi, Math.max(lo, v));
  }
  function pageAt(frame) {
    return pages.findIndex((p) => p.first <= frame && frame <= p.last);
  }
  // The frames a page holding frame may reach without meeting another page
  // (page number skip aside).
  function room(frame, skip) {
    let lo = 0, hi = frames - 1;
    pages.forEach((p, k) => {
      if (k === skip) return;
      if (p.last < frame) lo = Math.max(lo, p.last + 1);
      if (p.first > frame) hi = Math.min(hi, p.first - 1);
    });
    return [lo, hi];
  }
  // The page edge within reach of x, { page, side }, or null.
  function edgeAt(x) {
    let best = null, reach = kEdgePx * pixel();
    pages.forEach((p, k) => {
      for (const [side, at] of [['first', cellLeft(p.first)], ['last', cellRight(p.last)]]) {
        if (Math.abs(at - x) <= reach) {
          best = { page: k, side };
          reach = Math.abs(at - x);
        }
      }
    });
    return best;
  }

  // What the save button writes: a comment, then a line a page.
  function saveText(as) {
    const input = data.input.replace(/[\r\n]+/g, ' ');
    const lines = ['# pages marked on the replay report of ' + input,
                   as === 'ms' ? '# FIRST-LAST ms (the frames\' times), inclusive'
                               : '# FIRST-LAST frame numbers (from 0), inclusive'];
    for (const p of pages)
      lines.push(as === 'ms' ? `${times[p.first]}-${times[p.last]} ms` : `${p.first}-${p.last}`);
    return lines.join('\n') + '\n';
  }
  function save() {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([saveText(unit)], { type: 'text/plain' }));
    link.download = data.file;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  function percent(x, of) {
    return (x / of * 100) + '%';
  }
  function spanDiv(p, label, fresh) {
    const d = document.createElement('div');
    d.className = fresh ? 'mark fresh' : 'mark';
    const x0 = cellLeft(p.first), x1 = cellRight(p.last);
    d.style.left = percent(x0, g.width);
    d.style.width = percent(x1 - x0, g.width);
    d.style.top = percent(g.top, g.height);
    d.style.height = percent(g.plotHeight, g.height);
    const text = document.createElement('span');
    text.className = 'label';
    text.textContent = `${label}: ${p.first}-${p.last}`;
    d.append(text);
    for (const side of ['first', 'last']) {
      const grip = document.createElement('div');
      grip.className = 'grip ' + side;
      d.append(grip);
    }
    return d;
  }
  const cursor = document.createElement('div');
  cursor.className = 'cursor';
  function render() {
    const shown = pages.map((p, k) => spanDiv(p, 'page ' + (k + 1), false));
    if (drag && drag.stretch) shown.push(spanDiv(drag.stretch, 'new', true));
    if (hover >= 0) {
      cursor.style.display = 'block';
      cursor.style.left = percent(frameX(hover), g.width);
      cursor.style.top = percent(g.top, g.height);
      cursor.style.height = percent(g.plotHeight, g.height);
    } else {
      cursor.style.display = 'none';
    }
    layer.replaceChildren(...shown, cursor);
    const n = pages.length;
    document.getElementById('mark-count').textContent =
        n === 0 ? 'no pages marked' : n === 1 ? '1 page marked' : `${n} pages marked`;
    document.getElementById('truth-text').textContent = saveText(unit);
  }

  // The entry of list ([frame, path] by frame) nearest to frame, or -1.
  function nearest(list, frame) {
    let best = -1;
    list.forEach(([f], k) => {
      if (best < 0 || Math.abs(f - frame) < Math.abs(list[best][0] - frame)) best = k;
    });
    return best;
  }
  function figure(path, caption, here, cls) {
    const f = document.createElement('figure');
    if (here) f.className = 'here';
    const img = document.createElement('img');
    img.src = path;
    img.alt = cls;
    const c = document.createElement('figcaption');
    c.textContent = caption;
    f.append(img, c);
    return f;
  }
  function distance(from, to) {
    const d = Math.abs(to - from);
    if (d === 0) return 'this frame';
    return `${d} frame${d === 1 ? '' : 's'} ${to < from ? 'before' : 'after'}`;
  }
  const head = document.createElement('div');
  head.className = 'head';
  // Under the timeline at the pointer: the frame (and the page it is in, or
  // the one being marked), the working images of the five accepted frames
  // nearest to it, and the nearest sent frame.
  function showPreview(event, frame) {
    hint.style.display = 'none';
    const k = pageAt(frame);
    head.textContent = `frame ${frame} at ${times[frame]} ms` +
        (drag && drag.stretch ? `, new page ${drag.stretch.first}-${drag.stretch.last}`
         : k >= 0 ? `, in page ${k + 1} (${pages[k].first}-${pages[k].last})` : '');
    if (preview.dataset.frame !== String(frame)) {
      preview.dataset.frame = String(frame);
      const row = document.createElement('div');
      row.className = 'row';
      const notes = [];
      const w = nearest(data.work, frame);
      if (w >= 0) {
        const works = document.createElement('div');
        works.className = 'works';
        const from = clamp(w - 2, 0, Math.max(0, data.work.length - 5));
        for (const [f, path] of data.work.slice(from, from + 5))
          works.append(figure(path, '#' + f, f === frame, 'working image'));
        row.append(works);
        notes.push(data.work[w][0] === frame
            ? 'working images of the accepted frames around it'
            : `no working image of frame ${frame}: those of the nearest accepted frames`);
      } else {
        notes.push('no working images in this report (an exact replay with --stages writes them)');
      }
      const s = nearest(data.sends, frame);
      if (s >= 0) {
        const [f, path] = data.sends[s];
        const sent = figure(path, `sent #${f}: ${distance(frame, f)}`, f === frame, 'sent frame');
        sent.classList.add('sent');
        row.append(sent);
        notes.push('the nearest sent frame');
      } else {
        notes.push('the detector sent nothing');
      }
      const note = document.createElement('div');
      note.className = 'note';
      note.textContent = notes.join('; ');
      preview.replaceChildren(head, row, note);
    }
    preview.classList.add('shown');
    const box = preview.parentElement.getBoundingClientRect();
    const left = event.clientX - box.left - preview.offsetWidth / 2;
    preview.style.left = clamp(left, 0, Math.max(0, box.width - preview.offsetWidth)) + 'px';
  }
  function hidePreview() {
    preview.classList.remove('shown');
    hint.style.display = '';
  }

  layer.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    const x = pointerX(event), frame = frameAt(x);
    layer.setPointerCapture(event.pointerId);
    drag = { startX: event.clientX, moved: false, frame, edge: edgeAt(x), inside: pageAt(frame) };
    event.preventDefault();
  });
  layer.addEventListener('pointermove', (event) => {
    const x = pointerX(event), frame = frameAt(x);
    hover = frame;
    if (!drag) {
      layer.style.cursor = edgeAt(x) ? 'ew-resize' : pageAt(frame) >= 0 ? 'pointer' : 'crosshair';
    } else {
      if (Math.abs(event.clientX - drag.startX) > kClickPx) drag.moved = true;
      if (drag.moved && drag.edge) {
        const p = pages[drag.edge.page];
        const [lo, hi] = room(p.first, drag.edge.page);
        const b = boundaryAt(x);
        if (drag.edge.side === 'first') p.first = clamp(b, lo, p.last);
        else p.last = clamp(b - 1, p.first, hi);
      } else if (drag.moved && drag.inside < 0) {
        const [lo, hi] = room(drag.frame, -1);
        const to = clamp(frame, lo, hi);
        drag.stretch = { first: Math.min(drag.frame, to), last: Math.max(drag.frame, to) };
      }
    }
    render();
    showPreview(event, frame);
  });
  layer.addEventListener('pointerup', (event) => {
    if (!drag) return;
    const done = drag;
    drag = null;
    if (!done.moved && done.inside >= 0) pages.splice(done.inside, 1);
    if (done.stretch) pages.push(done.stretch);
    pages.sort((a, b) => a.first - b.first);
    render();
    if (hover >= 0) showPreview(event, hover);
  });
  layer.addEventListener('pointercancel', () => {
    drag = null;
    render();
  });
  layer.addEventListener('pointerleave', () => {
    if (drag) return;
    hover = -1;
    hidePreview();
    render();
  });
  for (const radio of document.querySelectorAll('input[name=unit]')) {
    radio.checked = radio.value === unit;
    radio.addEventListener('change', () => {
      unit = radio.value;
      render();
    });
  }
  document.getElementById('save-marks').addEventListener('click', save);
  render();

  // For a test, or a look from the console.
  window.markPages = {
    saveText,
    unit: () => unit,
    pages: () => pages.map((p) => [p.first, p.last]),
  };
})();
