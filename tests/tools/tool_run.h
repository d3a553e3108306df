// Running md-replay as a user does and reading back what it wrote: a
// scratch directory per test, the tool through the shell, files, CSV with
// quoted fields, and XML parsed by expat.
#ifndef QM_TESTS_TOOLS_TOOL_RUN_H_
#define QM_TESTS_TOOLS_TOOL_RUN_H_

#include <expat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tool_run {

namespace fs = std::filesystem;

struct Result {
  int exit = -1;
  std::string out, err;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void spill(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string quote(const std::string& s) { return "'" + s + "'"; }

class ToolTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "md-replay-sweep-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // md-replay with args (already quoted where needed), through the shell;
  // pipe_in goes before the command ("cmd | "), redirect_in after it, and
  // without either the tool reads nothing from standard input.
  Result run(const std::string& args, const std::string& pipe_in = "",
             const std::string& redirect_in = "") {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string in = pipe_in.empty() && redirect_in.empty() ? " </dev/null" : redirect_in;
    const std::string cmd =
        pipe_in + quote(MD_REPLAY) + " " + args + in + " >" + quote(out) + " 2>" + quote(err);
    const int status = std::system(cmd.c_str());
    Result r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// One CSV line into fields; a quoted field may hold commas and "" quotes.
inline std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// A CSV file as its lines' fields, the header first.
inline std::vector<std::vector<std::string>> csv_lines(const std::string& path) {
  std::vector<std::vector<std::string>> lines;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) lines.push_back(csv_fields(line));
  return lines;
}

// A CSV file as rows of named fields (by its header).
inline std::vector<std::map<std::string, std::string>> read_csv(const std::string& path) {
  std::vector<std::map<std::string, std::string>> rows;
  const std::vector<std::vector<std::string>> lines = csv_lines(path);
  for (size_t r = 1; r < lines.size(); ++r) {
    std::map<std::string, std::string> row;
    for (size_t i = 0; i < lines[0].size() && i < lines[r].size(); ++i)
      row[lines[0][i]] = lines[r][i];
    rows.push_back(row);
  }
  return rows;
}

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attrs;
};

// Parses a whole document with expat; empty when it is not well formed.
inline std::vector<XmlElement> parse_xml(const std::string& text, std::string* error) {
  std::vector<XmlElement> elements;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &elements);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** atts) {
    XmlElement e{name, {}};
    for (int i = 0; atts[i]; i += 2) e.attrs[atts[i]] = atts[i + 1];
    static_cast<std::vector<XmlElement>*>(data)->push_back(e);
  });
  if (XML_Parse(parser, text.data(), int(text.size()), 1) == XML_STATUS_ERROR) {
    *error = XML_ErrorString(XML_GetErrorCode(parser));
    elements.clear();
  }
  XML_ParserFree(parser);
  return elements;
}

}  // namespace tool_run

#endif  // QM_TESTS_TOOLS_TOOL_RUN_H_
