(function () {
  'use strict';
  const data = JSON.parse(document.getElementById('mark-data').textContent);
  const g = data.timeline;
  const plot = data.plot;
  const series = plot.series;
  const times = data.times;
  const frames = times.length;
  const svgNS = 'http://www.w3.org/2000/svg';
  const svg = document.getElementById('timeline');
  const box = document.getElementById('timeline-box');
  const layer = document.getElementById('marks');
  const preview = document.getElementById('preview');
  const hint = document.getElementById('preview-hint');
  const right = g.left + g.plotWidth, bottom = g.top + g.plotHeight;
  const kEdgePx = 6;        // a press this near a page's edge takes the edge
  const kClickPx = 3;       // a press that moves less than this is a click
  const kLabelGap = 8;      // between two labels
  const kGallery = 12;      // accepted frames shown under "What the detector saw"
  const kDotsUpTo = 400;    // frames shown with a dot each, at most
  const kMinFramesShown = 4;

  let pages = data.pages.map(([first, last]) => ({ first, last }));
  let unit = data.unit;
  let drag = null;      // the press under way on the timeline
  let begun = -1;       // the frame a page was begun at with [, -1 when none
  let cursor = -1;      // the frame at the cursor: the pointer's, or stepped to with the keys
  let pointerIn = false;
  const view = { t0: g.t0, t1: g.t1 };

  // ---- Frames and places ----------------------------------------------

  // The frames by time (then by number), to find the one at a time by
  // halving rather than by going through 18 000.
  const order = Array.from({ length: frames }, (_, i) => i);
  order.sort((a, b) => times[a] - times[b] || a - b);
  const sorted = order.map((i) => times[i]);
  function firstAtOrAfter(t) {  // in sorted: the first place whose time is >= t
    let lo = 0, hi = frames;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (sorted[mid] < t) lo = mid + 1; else hi = mid;
    }
    return lo;
  }
  function lastAtOrBefore(t) {  // in sorted: the last place whose time is <= t, or -1
    let lo = 0, hi = frames;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (sorted[mid] <= t) lo = mid + 1; else hi = mid;
    }
    return lo - 1;
  }
  const intervals = [];
  for (let k = 1; k < frames; k++) intervals.push(sorted[k] - sorted[k - 1]);
  intervals.sort((a, b) => a - b);
  const interval = Math.max(1, intervals.length ? intervals[intervals.length >> 1] : 1);
  const minSpan = Math.min(g.t1 - g.t0, kMinFramesShown * interval);

  // Time t on the timeline in the SVG's units, at the zoom shown, and back.
  function timeX(t) {
    return g.left + (t - view.t0) / (view.t1 - view.t0) * g.plotWidth;
  }
  function xTime(x) {
    return view.t0 + (x - g.left) / g.plotWidth * (view.t1 - view.t0);
  }
  function frameX(i) {
    return timeX(times[i]);
  }
  // The stretch frame i stands for, as the plot's bands have it: from its
  // own time to the next frame's (the last one to the end of the axis).
  function cellLeft(i) {
    return frameX(i);
  }
  function cellRight(i) {
    return i + 1 < frames ? frameX(i + 1) : timeX(g.t1);
  }
  // The frame whose stretch holds x (before the first frame: the first).
  function frameAt(x) {
    const k = lastAtOrBefore(xTime(x));
    return order[Math.max(0, k)];
  }
  // The boundary between two frames' stretches nearest to x: b is the one
  // before frame b (frames: after the last).
  function boundaryAt(x) {
    const f = frameAt(x);
    return Math.abs(cellRight(f) - x) < Math.abs(cellLeft(f) - x) ? f + 1 : f;
  }
  // The pointer in the SVG's units, and one screen pixel in them.
  function pointerX(event) {
    const r = svg.getBoundingClientRect();
    return (event.clientX - r.left) / r.width * g.width;
  }
  function pixel() {
    return g.width / svg.getBoundingClientRect().width;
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

  // ---- Drawing ----------------------------------------------------------

  function el(name, attrs, text) {
    const e = document.createElementNS(svgNS, name);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function num(v) {
    return Number(v.toFixed(1));
  }
  function scaleY(s, v) {
    const f = s.sqrt ? Math.sqrt(Math.max(0, v) / s.hi) : (v - s.lo) / (s.hi - s.lo);
    return s.top + s.height - clamp(f, 0, 1) * s.height;
  }
  function labelWidth(text) {
    return 6.2 * text.length + 2;
  }
  // The places in sorted of the frames shown, with one more on each side so
  // that lines and runs reach the plot's edges.
  function shownRange() {
    return [Math.max(0, firstAtOrAfter(view.t0) - 1), Math.min(frames, lastAtOrBefore(view.t1) + 2)];
  }

  // Runs of one fill as one path per colour; each frame reaches to the next
  // plotted one, the last to the end of the axis.
  function drawBands(into, [from, to]) {
    for (const b of plot.bands) {
      const values = series[b.series], fills = new Map(b.fills);
      const paths = new Map();
      let run = null;  // { fill, x0 }
      const close = (x1) => {
        if (!run || !run.fill) return;
        const x0 = clamp(run.x0, g.left, right), x = clamp(x1, g.left, right);
        if (x <= x0) return;
        paths.set(run.fill, (paths.get(run.fill) || '') +
                  `M${num(x0)} ${b.top}H${num(x)}V${b.top + b.height}H${num(x0)}Z`);
      };
      for (let k = from; k < to; k++) {
        const v = values[order[k]];
        if (v === null) continue;
        const fill = fills.get(v) || null, x = timeX(sorted[k]);
        if (run && run.fill === fill) continue;
        close(x);
        run = { fill, x0: x };
      }
      const last = to < frames ? to : frames;
      let end = timeX(g.t1);
      for (let k = last; k < frames; k++)
        if (values[order[k]] !== null) { end = timeX(sorted[k]); break; }
      close(end);
      for (const [fill, d] of paths) into.append(el('path', { class: b.id, d, fill }));
    }
  }

  // A line through the plotted values; when the frames shown outnumber the
  // plot's columns, each column keeps its first, lowest, highest and last
  // value, so spikes stay while the path stays short.
  function drawLine(into, l, [from, to]) {
    const values = series[l.series];
    const shown = [];
    for (let k = from; k < to; k++) {
      const v = values[order[k]];
      if (v !== null) shown.push(k);
    }
    let d = '';
    if (shown.length <= 2 * g.plotWidth) {
      let lastY = null;
      for (const k of shown) {
        const x = num(timeX(sorted[k])), y = num(scaleY(l, values[order[k]]));
        if (l.steps && lastY !== null) d += `L${x} ${lastY}`;
        d += (d ? 'L' : 'M') + `${x} ${y}`;
        lastY = y;
      }
    } else {
      let column = null, first, low, high, lastY;
      const flush = () => {
        if (column === null) return;
        const x = column + 0.5;
        d += (d ? 'L' : 'M') + `${x} ${first}L${x} ${low}L${x} ${high}L${x} ${lastY}`;
      };
      for (const k of shown) {
        const c = Math.floor(timeX(sorted[k])), y = num(scaleY(l, values[order[k]]));
        if (c !== column) {
          flush();
          column = c;
          first = low = high = lastY = y;
        }
        low = Math.max(low, y);
        high = Math.min(high, y);
        lastY = y;
      }
      flush();
    }
    const attrs = { id: l.id, d, fill: 'none', stroke: l.stroke, 'stroke-width': l.width };
    if (l.dash) attrs['stroke-dasharray'] = l.dash;
    into.append(el('path', attrs));
    if (l.dots && shown.length <= kDotsUpTo) {
      let dots = '';
      for (const k of shown) {
        const x = num(timeX(sorted[k])), y = num(scaleY(l, values[order[k]]));
        dots += `M${x - 2} ${y}a2 2 0 1 0 4 0a2 2 0 1 0 -4 0`;
      }
      into.append(el('path', { class: 'frames', d: dots, fill: l.stroke }));
    }
  }

  // The sends shown: a faint line each under the values, a tick on top
  // labelled where its label has room; the others tell their number as a
  // tooltip at the pointer.
  let sendsShown = [];
  function drawSends() {
    const lines = document.getElementById('tl-send-lines');
    const ticks = document.getElementById('tl-send-ticks');
    let line = '', tick = '', freeFrom = g.left;
    const labels = [];
    sendsShown = [];
    for (const f of plot.sent) {
      const x = frameX(f);
      if (x < g.left - 1 || x > right + 1) continue;
      sendsShown.push(f);
      line += `M${num(x)} ${g.top}V${bottom}`;
      tick += `M${num(x)} ${g.top}v7`;
      const text = 'sent #' + f, w = labelWidth(text);
      if (x + 3 >= freeFrom && x + 3 + w <= right) {
        labels.push(el('text', { x: num(x + 3), y: g.top + 12 }, text));
        freeFrom = x + 3 + w + kLabelGap;
      }
    }
    lines.replaceChildren(el('path', { d: line, 'stroke-width': 1 }));
    ticks.replaceChildren(el('path', { d: tick, stroke: '#1b7a2c', 'stroke-width': 2 }),
                          ...labels);
  }

  // The pages as scored, hatched and labelled where their labels have room.
  function drawScored() {
    const into = document.getElementById('tl-scored');
    const shown = [];
    let freeFrom = g.left;
    for (const [t0, t1, label] of plot.scored) {
      const x0 = Math.max(g.left, timeX(t0)), x1 = Math.min(right, Math.max(timeX(t1), x0 + 2));
      if (x0 >= right || x1 <= g.left) continue;
      shown.push(el('rect', { x: num(x0), y: g.top, width: num(x1 - x0), height: plot.markedHeight,
                              fill: 'url(#marked)', stroke: '#7b4fa6',
                              'stroke-dasharray': '3 2' }));
      if (x0 + 3 < freeFrom) continue;
      shown.push(el('text', { x: num(x0 + 3), y: g.top + plot.markedHeight - 6 }, label));
      freeFrom = x0 + 3 + labelWidth(label) + kLabelGap;
    }
    into.replaceChildren(...shown);
  }

  function timeStep(span, most) {
    for (let decade = 1; ; decade *= 10)
      for (const s of [1, 2, 5])
        if (span / (s * decade) <= most) return s * decade;
  }
  // Round times along the foot of the plot, and each frame's start there
  // once frames are wide enough to tell apart.
  function drawTime() {
    const into = document.getElementById('tl-time');
    const step = timeStep(view.t1 - view.t0, 10);
    const decimals = step >= 1000 ? 0 : step >= 100 ? 1 : step >= 10 ? 2 : 3;
    let d = '';
    const labels = [];
    for (let t = Math.ceil(view.t0 / step) * step; t <= view.t1; t += step) {
      const x = num(timeX(t));
      d += `M${x} ${bottom}v4`;
      labels.push(el('text', { x, y: bottom + 16, 'text-anchor': 'middle' },
                     (t / 1000).toFixed(decimals)));
    }
    const shown = [el('path', { d, stroke: '#888' }), ...labels];
    const [from, to] = shownRange();
    if (to - from <= g.plotWidth / 6) {
      let f = '';
      for (let k = from; k < to; k++) {
        const x = timeX(sorted[k]);
        if (x >= g.left && x <= right) f += `M${num(x)} ${bottom}v-5`;
      }
      shown.push(el('path', { class: 'frame-ticks', d: f, stroke: '#555' }));
    }
    into.replaceChildren(...shown);
  }

  function drawPlot() {
    const range = shownRange();
    const bands = document.getElementById('tl-bands');
    bands.replaceChildren();
    drawBands(bands, range);
    drawScored();
    drawSends();
    drawTime();
    const lines = document.getElementById('tl-lines');
    lines.replaceChildren();
    for (const l of plot.lines) drawLine(lines, l, range);
  }

  // ---- The marks ----------------------------------------------------------

  // Each mark's group, kept between drawings and changed only where its
  // page or place changed, so that a drag redraws one page, not all.
  const markEls = [];
  function markGroup(k) {
    if (!markEls[k]) {
      const grp = el('g', { class: 'mark' });
      grp.append(el('rect', { class: 'span' }), el('line', { class: 'edge first' }),
                 el('line', { class: 'edge last' }), el('rect', { class: 'grip first' }),
                 el('rect', { class: 'grip last' }), el('text', { class: 'label' }));
      markEls[k] = grp;
    }
    return markEls[k];
  }
  function placeMark(grp, p, label, fresh, labelled) {
    const x0 = cellLeft(p.first), x1 = cellRight(p.last), at = Math.max(x0, g.left) + 3;
    const key = [x0, x1, label, fresh, labelled].join(' ');
    if (grp.dataset.key === key) return;
    grp.dataset.key = key;
    grp.setAttribute('class', fresh ? 'mark fresh' : 'mark');
    const [span, first, last, gripFirst, gripLast, text] = grp.children;
    const mid = g.top + g.plotHeight / 2;
    span.setAttribute('x', num(x0));
    span.setAttribute('y', g.top);
    span.setAttribute('width', num(Math.max(0, x1 - x0)));
    span.setAttribute('height', g.plotHeight);
    for (const [line, x] of [[first, x0], [last, x1]]) {
      line.setAttribute('x1', num(x));
      line.setAttribute('x2', num(x));
      line.setAttribute('y1', g.top);
      line.setAttribute('y2', bottom);
    }
    for (const [grip, x] of [[gripFirst, x0], [gripLast, x1]]) {
      grip.setAttribute('x', num(x - 3));
      grip.setAttribute('y', mid - 13);
      grip.setAttribute('width', 6);
      grip.setAttribute('height', 26);
    }
    text.setAttribute('x', num(at));
    text.setAttribute('y', g.top + 26);
    text.textContent = labelled;
  }
  // The pages in view with their labels where they have room: the whole
  // "page 2: 1521-1649", else its number alone, else nothing.
  function drawMarks() {
    const shown = pages.map((p, k) => ({ p, label: 'page ' + (k + 1), fresh: false }));
    if (drag && drag.stretch) shown.push({ p: drag.stretch, label: 'new', fresh: true });
    shown.sort((a, b) => a.p.first - b.p.first);
    let freeFrom = g.left, n = 0;
    const groups = [];
    for (const s of shown) {
      const x0 = cellLeft(s.p.first), x1 = cellRight(s.p.last);
      if (x1 < g.left || x0 > right) continue;
      const full = `${s.label}: ${s.p.first}-${s.p.last}`;
      const short = s.fresh ? 'new' : s.label.replace('page ', '');
      const at = Math.max(x0, g.left) + 3;  // a page begun before the view: at its left
      let labelled = '';
      for (const text of [full, short]) {
        if (at >= freeFrom && at + labelWidth(text) <= right) {
          labelled = text;
          freeFrom = at + labelWidth(text) + kLabelGap;
          break;
        }
      }
      const grp = markGroup(n++);
      placeMark(grp, s.p, s.label, s.fresh, labelled);
      groups.push(grp);
    }
    if (begun >= 0) {
      const x = num(cellLeft(begun));
      groups.push(el('line', { class: 'begun', x1: x, x2: x, y1: g.top, y2: bottom }),
                  el('text', { class: 'begun', x: num(x + 3), y: bottom - 6 },
                     `[ ${begun}: press ] at the page's last frame`));
    }
    if (layer.children.length !== groups.length ||
        groups.some((grp, k) => layer.children[k] !== grp))
      layer.replaceChildren(...groups);
  }

  // The cursor is a layer of its own over the plot, moved without drawing
  // the plot anew.
  const cursorLine = document.createElement('div');
  cursorLine.className = 'cursor';
  cursorLine.style.top = (g.top / g.height * 100) + '%';
  cursorLine.style.height = (g.plotHeight / g.height * 100) + '%';
  svg.parentElement.append(cursorLine);
  function drawCursor() {
    const x = cursor >= 0 ? frameX(cursor) : -1;
    if (cursor < 0 || x < g.left || x > right) {
      cursorLine.style.visibility = 'hidden';
      return;
    }
    cursorLine.style.transform = `translateX(${x / g.width * svg.parentElement.clientWidth}px)`;
    cursorLine.style.visibility = 'visible';
  }

  // ---- What the page says besides the plot --------------------------------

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
  // The count and the text to save: outside the timeline, so changed when
  // the pages are, not while a drag is under way.
  function showPages() {
    const n = pages.length;
    document.getElementById('mark-count').textContent =
        n === 0 ? 'no pages marked' : n === 1 ? '1 page marked' : `${n} pages marked`;
    document.getElementById('truth-text').textContent = saveText(unit);
  }
  function seconds(t) {
    return (t / 1000).toFixed(view.t1 - view.t0 < 10000 ? 3 : 1);
  }
  function showView() {
    const [from, to] = [firstAtOrAfter(view.t0), lastAtOrBefore(view.t1)];
    const perPx = (to - from + 1) / g.plotWidth * pixel();
    document.getElementById('view-text').textContent =
        `${seconds(view.t0)}-${seconds(view.t1)} s of ${seconds(g.t1 - g.t0)} s, frames ` +
        `${order[Math.max(0, from)]}-${order[Math.max(0, to)]}, ` +
        (perPx >= 1 ? `${perPx.toFixed(1)} frames per pixel` : `${(1 / perPx).toFixed(0)} ` +
         'pixels per frame');
  }
  function showCursorText() {
    const k = cursor >= 0 ? pageAt(cursor) : -1;
    document.getElementById('cursor-text').textContent = cursor < 0 ? '' :
        `cursor: frame ${cursor} at ${times[cursor]} ms` +
        (k >= 0 ? `, in page ${k + 1} (${pages[k].first}-${pages[k].last})` : '');
  }

  // ---- The strip under the timeline ---------------------------------------

  const staged = data.stages.frames;  // [first, last] runs
  function stagedNear(frame, count) {  // up to count staged frames around frame
    const all = [];
    let k = staged.findIndex(([, last]) => last >= frame);
    if (k < 0) k = staged.length - 1;
    for (let j = Math.max(0, k - 1); j < staged.length && all.length < 4 * count; j++)
      for (let f = Math.max(staged[j][0], frame - 2 * count); f <= staged[j][1] &&
           all.length < 4 * count; f++) all.push(f);
    if (all.length === 0) return [];
    let at = 0;
    all.forEach((f, i) => { if (Math.abs(f - frame) < Math.abs(all[at] - frame)) at = i; });
    const start = clamp(at - (count >> 1), 0, Math.max(0, all.length - count));
    return all.slice(start, start + count);
  }
  function padded(f) {
    return String(f).padStart(6, '0');
  }
  function workPath(f) {
    return `${data.stages.work}${padded(f)}.png`;
  }
  function nearest(list, frame) {  // [frame, path] by frame: the entry nearest, or -1
    let best = -1;
    list.forEach(([f], k) => {
      if (best < 0 || Math.abs(f - frame) < Math.abs(list[best][0] - frame)) best = k;
    });
    return best;
  }
  function figure(cls) {
    const f = document.createElement('figure');
    const img = document.createElement('img');
    img.alt = cls;
    const c = document.createElement('figcaption');
    f.append(img, c);
    return f;
  }
  function setFigure(f, path, caption, here) {
    const img = f.firstChild;
    if (img.getAttribute('src') !== path) img.setAttribute('src', path);
    f.lastChild.textContent = caption;
    f.classList.toggle('here', here);
  }
  function distance(from, to) {
    const d = Math.abs(to - from);
    if (d === 0) return 'this frame';
    return `${d} frame${d === 1 ? '' : 's'} ${to < from ? 'before' : 'after'}`;
  }
  // The strip's parts, made once and filled anew as the frame changes.
  const head = document.createElement('div');
  head.className = 'head';
  const row = document.createElement('div');
  row.className = 'row';
  const works = document.createElement('div');
  works.className = 'works';
  const sentFigure = figure('sent frame');
  sentFigure.classList.add('sent');
  const note = document.createElement('div');
  note.className = 'note';
  preview.append(head, row, note);
  let previewWidth = 0;
  new ResizeObserver(() => { previewWidth = preview.offsetWidth; }).observe(preview);

  // Under the timeline at the cursor: the frame (and the page it is in, or
  // the one being marked), the working images of the five accepted frames
  // nearest to it, and the nearest sent frame.
  function showPreview(frame, atX) {
    hint.style.display = 'none';
    const k = pageAt(frame);
    head.textContent = `frame ${frame} at ${times[frame]} ms` +
        (drag && drag.stretch ? `, new page ${drag.stretch.first}-${drag.stretch.last}`
         : k >= 0 ? `, in page ${k + 1} (${pages[k].first}-${pages[k].last})` : '');
    if (preview.dataset.frame !== String(frame)) {
      preview.dataset.frame = String(frame);
      const notes = [], shown = [];
      const near = stagedNear(frame, 5);
      while (works.children.length < near.length) works.append(figure('working image'));
      while (works.children.length > near.length) works.lastChild.remove();
      near.forEach((f, i) => setFigure(works.children[i], workPath(f), '#' + f, f === frame));
      if (near.length) {
        shown.push(works);
        notes.push(near.includes(frame)
            ? 'working images of the accepted frames around it'
            : `no working image of frame ${frame}: those of the nearest accepted frames`);
      } else {
        notes.push('no working images in this report (an exact replay with --stages writes them)');
      }
      const s = nearest(data.sends, frame);
      if (s >= 0) {
        const [f, path] = data.sends[s];
        setFigure(sentFigure, path, `sent #${f}: ${distance(frame, f)}`, f === frame);
        shown.push(sentFigure);
        notes.push('the nearest sent frame');
      } else {
        notes.push('the detector sent nothing');
      }
      if (row.children.length !== shown.length || shown.some((e, i) => row.children[i] !== e))
        row.replaceChildren(...shown);
      note.textContent = notes.join('; ');
    }
    preview.classList.add('shown');
    const width = preview.parentElement.clientWidth;
    const left = atX - previewWidth / 2;
    preview.style.transform = `translateX(${clamp(left, 0, Math.max(0, width - previewWidth))}px)`;
  }
  function hidePreview() {
    preview.classList.remove('shown');
    hint.style.display = '';
  }

  // "What the detector saw": the accepted frames around the cursor (or the
  // view's middle), drawn a moment after it rests. Its section comes after
  // this script, so it is looked up when drawn.
  let galleryTimer = 0;
  function showGallery() {
    const gallery = document.getElementById('stage-gallery');
    if (!gallery) return;
    const at = cursor >= 0 ? cursor : order[clamp(firstAtOrAfter((view.t0 + view.t1) / 2), 0,
                                                  frames - 1)];
    const near = stagedNear(at, kGallery);
    while (gallery.children.length < near.length) {
      const f = figure('working image');
      const mask = document.createElement('img');
      mask.alt = 'change mask';
      f.insertBefore(mask, f.lastChild);
      gallery.append(f);
    }
    while (gallery.children.length > near.length) gallery.lastChild.remove();
    const sent = new Set(plot.sent);
    near.forEach((f, i) => {
      const fig = gallery.children[i];
      const [work, mask, caption] = fig.children;
      work.setAttribute('src', workPath(f));
      mask.setAttribute('src', `${data.stages.mask}${padded(f)}.png`);
      const state = series.state ? series.state[f] : null;
      const changes = series.changes ? series.changes[f] : null;
      caption.replaceChildren(`#${f} ${times[f]} ms`, document.createElement('br'),
                              `${changes} changed, state ${state}${sent.has(f) ? ', sent' : ''}`);
      fig.classList.toggle('here', f === at);
    });
    document.getElementById('stages-head').textContent = near.length
        ? `frames ${near[0]} to ${near[near.length - 1]}, around frame ${at}` : '';
  }
  function galleryLater() {
    clearTimeout(galleryTimer);
    galleryTimer = setTimeout(showGallery, 150);
  }

  // ---- The overview: the whole recording, the span shown ------------------

  const overview = el('svg', { class: 'overview', viewBox: `0 0 ${g.width} 34`,
                                width: g.width, height: 34 });
  document.getElementById('overview').append(overview);
  const overviewPages = el('g', { class: 'pages' });
  const windowRect = el('rect', { class: 'window', y: 1, height: 32 });
  function overviewX(t) {
    return g.left + (t - g.t0) / (g.t1 - g.t0) * g.plotWidth;
  }
  (function drawOverview() {
    const main = plot.lines.find((l) => l.dots) || plot.lines[0];
    const parts = [el('rect', { x: g.left, y: 1, width: g.plotWidth, height: 32, fill: '#f4f4f4',
                                stroke: '#ccc' })];
    if (main) {
      const columns = new Map(), values = series[main.series];
      for (let k = 0; k < frames; k++) {
        const v = values[order[k]];
        if (v === null) continue;
        const c = Math.floor(overviewX(sorted[k]));
        const f = main.sqrt ? Math.sqrt(Math.max(0, v) / main.hi)
                            : clamp((v - main.lo) / (main.hi - main.lo), 0, 1);
        columns.set(c, Math.max(columns.get(c) || 0, Math.min(1, f)));
      }
      let d = '';
      for (const [c, f] of columns) d += `M${c + 0.5} 33V${num(33 - f * 30)}`;
      parts.push(el('path', { d, stroke: '#777', 'stroke-width': 1 }));
    }
    let sends = '';
    for (const f of plot.sent) sends += `M${num(overviewX(times[f]))} 1v5`;
    parts.push(el('path', { d: sends, stroke: '#1b7a2c' }), overviewPages, windowRect);
    overview.append(...parts);
  })();
  function drawOverviewPages() {
    overviewPages.replaceChildren(...pages.map((p) => {
      const x0 = overviewX(times[p.first]);
      const x1 = p.last + 1 < frames ? overviewX(times[p.last + 1]) : overviewX(g.t1);
      return el('rect', { x: num(x0), y: 22, width: num(Math.max(1, x1 - x0)), height: 10 });
    }));
  }
  function drawWindow() {
    const x0 = overviewX(view.t0), x1 = overviewX(view.t1);
    windowRect.setAttribute('x', num(x0));
    windowRect.setAttribute('width', num(Math.max(2, x1 - x0)));
  }

  // ---- Zoom and pan -------------------------------------------------------

  let plotDue = true, marksDue = true, frameDue = false, pagesDue = true;
  let scheduled = false;
  function later() {
    if (scheduled) return;
    scheduled = true;
    requestAnimationFrame(render);
  }
  function render() {
    scheduled = false;
    if (plotDue) {
      drawPlot();
      drawWindow();
      showView();
      marksDue = true;
      galleryLater();
    }
    if (marksDue) drawMarks();
    if (plotDue || frameDue || marksDue) {
      drawCursor();
      showCursorText();
      if (pointerIn && cursor >= 0) showPreview(cursor, previewX(cursor));
    }
    if (pagesDue) {
      showPages();
      drawOverviewPages();
    }
    plotDue = marksDue = frameDue = pagesDue = false;
  }
  function previewX(frame) {
    const r = svg.getBoundingClientRect();
    return (frameX(frame) + (cellRight(frame) - cellLeft(frame)) / 2) / g.width * r.width;
  }
  // Shows the span from t0 to t1 as near as the recording allows.
  function setView(t0, t1) {
    const whole = g.t1 - g.t0;
    let span = clamp(t1 - t0, minSpan, whole);
    let start = clamp(t0 + (t1 - t0 - span) / 2, g.t0, g.t1 - span);
    if (span >= whole) start = g.t0, span = whole;
    if (start === view.t0 && start + span === view.t1) return;
    view.t0 = start;
    view.t1 = start + span;
    plotDue = true;
    later();
  }
  // Zooms by factor (above 1: in) keeping time t where it is.
  function zoom(factor, t) {
    const span = (view.t1 - view.t0) / factor;
    const f = (t - view.t0) / (view.t1 - view.t0);
    setView(t - f * span, t - f * span + span);
  }
  function pan(dt) {
    setView(view.t0 + dt, view.t1 + dt);
  }
  // Brings frame into view, moving the view no more than it must.
  function follow(frame) {
    const t0 = times[frame], t1 = frame + 1 < frames ? times[frame + 1] : g.t1;
    const span = view.t1 - view.t0, margin = span * 0.05;
    if (t0 < view.t0 + margin) setView(t0 - margin, t0 - margin + span);
    else if (t1 > view.t1 - margin) setView(t1 + margin - span, t1 + margin);
  }

  svg.addEventListener('wheel', (event) => {
    event.preventDefault();
    const px = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? 400 : 1;
    const dx = event.shiftKey ? event.deltaY + event.deltaX : event.deltaX;
    const dy = event.shiftKey ? 0 : event.deltaY;
    if (dx) pan(dx * px / g.plotWidth * (view.t1 - view.t0));
    if (dy) zoom(Math.pow(1.0015, -dy * px), xTime(pointerX(event)));
  }, { passive: false });

  // On the overview a press takes the span shown (or centres it there) and
  // a drag moves it along.
  let sliding = null;
  function overviewTime(event) {
    const r = overview.getBoundingClientRect();
    const x = (event.clientX - r.left) / r.width * g.width;
    return g.t0 + (x - g.left) / g.plotWidth * (g.t1 - g.t0);
  }
  overview.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    const t = overviewTime(event), span = view.t1 - view.t0;
    if (t < view.t0 || t > view.t1) setView(t - span / 2, t + span / 2);
    sliding = { from: t, t0: view.t0 };
    overview.setPointerCapture(event.pointerId);
    event.preventDefault();
  });
  overview.addEventListener('pointermove', (event) => {
    if (!sliding) return;
    const span = view.t1 - view.t0, t0 = sliding.t0 + overviewTime(event) - sliding.from;
    setView(t0, t0 + span);
  });
  for (const type of ['pointerup', 'pointercancel'])
    overview.addEventListener(type, () => { sliding = null; });
  overview.addEventListener('wheel', (event) => {
    event.preventDefault();
    zoom(Math.pow(1.0015, -event.deltaY), overviewTime(event));
  }, { passive: false });

  // ---- Marking with the pointer --------------------------------------------

  function pointAt(frame) {
    if (frame === cursor) return;
    cursor = frame;
    frameDue = true;
    galleryLater();
  }
  svg.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    const x = pointerX(event), frame = frameAt(x);
    svg.setPointerCapture(event.pointerId);
    drag = { startX: event.clientX, moved: false, frame, edge: edgeAt(x), inside: pageAt(frame) };
    box.focus({ preventScroll: true });
    event.preventDefault();
  });
  svg.addEventListener('pointermove', (event) => {
    const x = pointerX(event), frame = frameAt(x);
    pointerIn = true;
    pointAt(frame);
    frameDue = true;
    if (!drag) {
      svg.style.cursor = edgeAt(x) ? 'ew-resize' : pageAt(frame) >= 0 ? 'pointer' : 'crosshair';
      showSendTip(x, event);
    } else {
      if (Math.abs(event.clientX - drag.startX) > kClickPx) drag.moved = true;
      if (drag.moved && drag.edge) {
        const p = pages[drag.edge.page];
        const [lo, hi] = room(p.first, drag.edge.page);
        const b = boundaryAt(x);
        if (drag.edge.side === 'first') p.first = clamp(b, lo, p.last);
        else p.last = clamp(b - 1, p.first, hi);
        marksDue = true;
      } else if (drag.moved && drag.inside < 0) {
        const [lo, hi] = room(drag.frame, -1);
        const to = clamp(frame, lo, hi);
        drag.stretch = { first: Math.min(drag.frame, to), last: Math.max(drag.frame, to) };
        marksDue = true;
      }
      frameDue = true;
    }
    later();
  });
  svg.addEventListener('pointerup', () => {
    if (!drag) return;
    const done = drag;
    drag = null;
    if (!done.moved && done.inside >= 0) pages.splice(done.inside, 1);
    if (done.stretch) pages.push(done.stretch);
    pages.sort((a, b) => a.first - b.first);
    marksDue = pagesDue = frameDue = true;
    preview.dataset.frame = '';
    render();
  });
  svg.addEventListener('pointercancel', () => {
    drag = null;
    marksDue = true;
    later();
  });
  svg.addEventListener('pointerleave', () => {
    if (drag) return;
    pointerIn = false;
    hideSendTip();
    hidePreview();
  });

  // A send's number and time at the pointer, for the ticks too close to
  // their neighbours to be labelled.
  const tip = document.createElement('div');
  tip.className = 'send-tip';
  svg.parentElement.append(tip);
  function showSendTip(x, event) {
    const reach = 4 * pixel();
    let best = -1;
    for (const f of sendsShown)
      if (Math.abs(frameX(f) - x) <= reach &&
          (best < 0 || Math.abs(frameX(f) - x) < Math.abs(frameX(best) - x))) best = f;
    if (best < 0) return hideSendTip();
    tip.textContent = `sent #${best} at ${times[best]} ms`;
    const r = svg.getBoundingClientRect();
    tip.style.transform = `translate(${event.clientX - r.left + 8}px, ${
      (g.top + 8) / g.height * r.height}px)`;
    tip.classList.add('shown');
  }
  function hideSendTip() {
    tip.classList.remove('shown');
  }

  // ---- Marking with the keys -----------------------------------------------

  // [ at a frame: the page holding it starts there, or a page begins there.
  function startAt(frame) {
    const k = pageAt(frame);
    if (k >= 0) {
      pages[k].first = frame;
      begun = -1;
    } else {
      begun = frame;
    }
  }
  // ] at a frame: the page begun ends there (short of any page between), or
  // the page holding it ends there, or the page before it is drawn out to it.
  function endAt(frame) {
    const k = pageAt(frame);
    if (begun >= 0) {
      const [lo, hi] = room(begun, -1);
      const to = clamp(frame, lo, hi);
      pages.push({ first: Math.min(begun, to), last: Math.max(begun, to) });
      begun = -1;
    } else if (k >= 0) {
      pages[k].last = frame;
    } else {
      let before = -1;
      pages.forEach((p, j) => { if (p.last < frame && (before < 0 || p.last > pages[before].last)) before = j; });
      if (before >= 0) pages[before].last = frame;
    }
    pages.sort((a, b) => a.first - b.first);
  }
  function removeAt(frame) {
    const k = pageAt(frame);
    if (k >= 0) pages.splice(k, 1);
  }
  function step(by) {
    const from = cursor >= 0 ? cursor : order[clamp(firstAtOrAfter(view.t0), 0, frames - 1)];
    pointAt(clamp(from + by, 0, frames - 1));
    follow(cursor);
  }
  const keys = {
    '[': () => cursor >= 0 && startAt(cursor),
    ']': () => cursor >= 0 && endAt(cursor),
    'Delete': () => cursor >= 0 && removeAt(cursor),
    'Backspace': () => cursor >= 0 && removeAt(cursor),
    'Escape': () => { begun = -1; },
    '+': () => zoom(2, cursor >= 0 ? times[cursor] : (view.t0 + view.t1) / 2),
    '=': () => zoom(2, cursor >= 0 ? times[cursor] : (view.t0 + view.t1) / 2),
    '-': () => zoom(0.5, cursor >= 0 ? times[cursor] : (view.t0 + view.t1) / 2),
    '0': () => setView(g.t0, g.t1),
  };
  const steps = { ArrowLeft: -1, ArrowRight: 1 };
  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.target.closest && event.target.closest('input, button, textarea, select, a')) return;
    if (event.key in steps) {
      if (!pointerIn && !box.contains(document.activeElement)) return;
      step(steps[event.key] * (event.shiftKey ? 10 : 1));
    } else if (event.key in keys) {
      keys[event.key]();
      marksDue = pagesDue = frameDue = true;
    } else {
      return;
    }
    event.preventDefault();
    if (pointerIn || box.contains(document.activeElement)) {
      preview.dataset.frame = '';
      pointerIn = true;
    }
    render();
  });

  for (const radio of document.querySelectorAll('input[name=unit]')) {
    radio.checked = radio.value === unit;
    radio.addEventListener('change', () => {
      unit = radio.value;
      pagesDue = true;
      later();
    });
  }
  document.getElementById('save-marks').addEventListener('click', save);
  addEventListener('resize', () => { frameDue = true; later(); });
  render();
  document.addEventListener('DOMContentLoaded', showGallery);
  performance.mark('marking-ready');

  // For a test, or a look from the console.
  window.markPages = {
    saveText,
    unit: () => unit,
    pages: () => pages.map((p) => [p.first, p.last]),
    view: () => [view.t0, view.t1],
    setView: (t0, t1) => { setView(t0, t1); render(); },
    cursor: () => cursor,
  };
})();
