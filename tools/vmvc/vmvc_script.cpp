// The script compiler: a small C-like language translated into the stream
// assembler's text (typed opcodes, labels for the branches), which Assemble
// then lays out.
#include <cctype>
#include <string>
#include <vector>

#include "vmvc/vmvc.h"

namespace vmvc {
namespace {

// Translates script source into assembler text in a single pass, with no syntax tree in between.
// Lex cuts the source into tokens, and the recursive-descent Compiler walks them, appending opcode
// lines to one output string as it recognises each construct. Where code must run in another order
// than it is written, as with call arguments or a for step, that string is swapped aside, filled
// and spliced back later. The first error is kept and sends the cursor to the end token, so the
// parsers unwind by returning false. Fuse then shortens common opcode sequences; CompileScript
// ties the steps together.
struct Tok {
  enum Kind { kEnd, kNum, kStr, kName, kPunct } kind;
  std::string text;
  int line;
};

// On success the list ends with exactly one kEnd token. The compiler depends on it: after a name
// or punctuation it looks one token ahead without a bounds check.
bool Lex(const std::string& s, std::vector<Tok>* out, std::string* error) {
  static const char* const kPuncts[] = {"===", "!==", "<<=", ">>=", "==", "!=", "<=", ">=", "&&", "||", "++", "--",
                                        "+=",  "-=",  "*=",  "/=",  "%=", "<<", ">>", "&=", "|=", "^="};
  int line = 1;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // The sign is not part of a number: -3 arrives as the punctuation - and the number 3, and
      // Unary joins them. The digits are kept as text and passed on to the assembler.
      size_t j = i;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      out->push_back({Tok::kNum, s.substr(i, j - i), line});
      i = j;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
      size_t j = i;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '$')) ++j;
      out->push_back({Tok::kName, s.substr(i, j - i), line});
      i = j;
    } else if (c == '"' || c == '\'') {
      std::string text;
      size_t j = i + 1;
      // Stops at the matching quote, at a line end or at the end of the source. Only the first is
      // a finished string, so the test after the loop catches the other two.
      for (; j < s.size() && s[j] != c; ++j) {
        if (s[j] == '\n') break;
        if (s[j] == '\\' && j + 1 < s.size()) {
          const char e = s[++j];
          // An escape other than n or t stands for the character itself, which is how a quote or a
          // backslash gets into a string.
          text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          text += s[j];
        }
      }
      if (j >= s.size() || s[j] != c) {
        *error = "line " + std::to_string(line) + ": unterminated string";
        return false;
      }
      out->push_back({Tok::kStr, text, line});
      i = j + 1;
    } else {
      // The longest match wins whatever the order of kPuncts. For <<=, p starts as <, grows to <<=
      // and is not replaced by <<, which is shorter. A character that starts no listed operator
      // becomes a token of its own, and the parser decides whether it fits.
      std::string p(1, c);
      for (const char* q : kPuncts)
        if (s.compare(i, std::char_traits<char>::length(q), q) == 0 && std::string(q).size() > p.size()) p = q;
      out->push_back({Tok::kPunct, p, line});
      i += p.size();
    }
  }
  out->push_back({Tok::kEnd, "", line});
  return true;
}

// A text as an assembler string operand.
std::string Quote(const std::string& t) {
  std::string q = "\"";
  for (char c : t) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

// A parse method returns true with the cursor past what it read and its code appended to m_out.
// False means an error in m_error, except that ForIn and Place also use it (or 0) for input that
// is merely something else.
class Compiler {
 public:
  explicit Compiler(std::vector<Tok> t) : m_t(std::move(t)) {}
  bool Program(std::string* out, std::string* error) {
    while (!At(Tok::kEnd))
      if (!Statement()) break;
    // The verdict rests on m_error, not on what Statement returned, and *out is written only on
    // success.
    if (!m_error.empty()) {
      *error = m_error;
      return false;
    }
    *out = Fuse(m_out);
    return true;
  }
  // The compact forms: a name read in one opcode, a call whose result is
  // dropped in one opcode.
  static std::string Fuse(std::string text) {
    // The search resumes behind the inserted text, so a replacement is not scanned again.
    auto replace = [&](const std::string& from, const std::string& to) {
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    };
    // These two run over the whole text because the pattern spans a line end. The lines must be
    // adjacent: in a && f(); the label of the && stands between CallFunction and Pop, so the pair
    // stays apart, as it must, since the branch to that label needs the Pop.
    replace("; CallFunction\nPop\n", "; CallFuncAndPop\n");
    replace("\nCallMethod\nPop\n", "\nCallMethodPop\n");
    std::string out;
    size_t begin = 0;
    while (begin < text.size()) {
      size_t end = text.find('\n', begin);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(begin, end - begin);
      // Works on single lines, so only a push and read written on one line are joined; the
      // two-line form that Place emits stays as it is.
      const std::string suffix = "; GetVariable";
      if (line.rfind("Push \"", 0) == 0 && line.size() > suffix.size() &&
          line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
        // Cuts off the 5 characters of the push and the 13 of the suffix: from the 21 characters
        // of Push "x"; GetVariable the 3 of "x" remain. The test below rejects a line that pushes
        // more than one operand, because the short form takes a single string.
        const std::string operand = line.substr(5, line.size() - 5 - suffix.size());
        if (operand.size() >= 2 && operand.back() == '"' && operand.find("\" ") == std::string::npos)
          line = "PushStringGetVar " + operand;
      }
      out += line + "\n";
      begin = end + 1;
    }
    return out;
  }

 private:
  // The branch targets of continue and break for one enclosing loop.
  struct Loop {
    std::string cont, end;
  };
  const Tok& Cur() const { return m_t[m_i]; }
  bool At(Tok::Kind k) const { return Cur().kind == k; }
  // Keywords are lexed as plain names, so both kinds are compared by text. String tokens are left
  // out, which keeps a literal "if" from being read as the keyword.
  bool Is(const char* p) const { return (Cur().kind == Tok::kPunct || Cur().kind == Tok::kName) && Cur().text == p; }
  bool Accept(const char* p) {
    if (!Is(p)) return false;
    ++m_i;
    return true;
  }
  // Only the first message is kept, since later ones follow from it. Moving the cursor to kEnd
  // makes the parsing loops stop; the line number has to be taken before that move.
  bool Fail(const std::string& why) {
    if (m_error.empty()) m_error = "line " + std::to_string(Cur().line) + ": " + why;
    m_i = m_t.size() - 1;
    return false;
  }
  bool Expect(const char* p) { return Accept(p) || Fail(std::string("'") + p + "' expected"); }
  bool Name(std::string* n) {
    if (!At(Tok::kName)) return Fail("name expected");
    *n = m_t[m_i++].text;
    return true;
  }
  void Emit(const std::string& line) { m_out += line + "\n"; }
  // Built in place: GCC 12 warns falsely about "L" + temporary.
  std::string Label() { return std::string("L").append(std::to_string(++m_labels)); }

  bool Block() {
    if (!Expect("{")) return false;
    // Testing for the end token first gives a missing brace its own message. If Statement failed,
    // Fail keeps the earlier, more exact one.
    while (!Accept("}"))
      if (At(Tok::kEnd) || !Statement()) return Fail("'}' expected");
    return true;
  }
  // Shared by the function statement and the function expression, whose keyword the caller has
  // already consumed. A function add(a, b) opens with DefineFunction "add" "a" "b" { and its body
  // is compiled in place up to the closing brace.
  bool Function(const std::string& name) {
    if (!Expect("(")) return false;
    std::string head = "DefineFunction " + Quote(name);
    if (!Accept(")")) {
      do {
        std::string p;
        if (!Name(&p)) return false;
        head += ' ';
        head += Quote(p);
      } while (Accept(","));
      if (!Expect(")")) return false;
    }
    Emit(head + " {");
    std::vector<Loop> saved;
    // The enclosing loops are hidden while the body is compiled, so a break inside a function
    // defined in a loop is refused instead of branching out of the function.
    saved.swap(m_loops);
    if (!Block()) return false;
    m_loops.swap(saved);
    Emit("}");
    return true;
  }

  // Keyword forms are tried first; what matches none of them is read as an assignment or
  // expression by Simple.
  bool Statement() {
    if (Accept(";")) return true;
    if (Is("{")) return Block();
    if (Accept("var")) {
      do {
        std::string n;
        if (!Name(&n)) return false;
        if (Accept("=")) {
          // The name goes below the value on the stack, so it is pushed before the initialiser is
          // compiled. Without an initialiser DefineLocal2 needs the name alone.
          Emit("Push " + Quote(n));
          if (!Expr()) return false;
          Emit("DefineLocal");
        } else {
          Emit("Push " + Quote(n) + "; DefineLocal2");
        }
      } while (Accept(","));
      return Expect(";");
    }
    if (Accept("function")) {
      std::string n;
      return Name(&n) && Function(n);
    }
    if (Accept("if")) {
      // Both labels are taken before the condition is known to have an else. With one, the layout
      // is: branch to other if false, first body, jump to end, other, second body, end. Without
      // one, end is never emitted and its number is simply skipped.
      const std::string other = Label(), end = Label();
      if (!Expect("(") || !Expr() || !Expect(")")) return false;
      Emit("BranchIfFalse " + other);
      if (!Statement()) return false;
      if (Accept("else")) {
        Emit("BranchAlways " + end);
        Emit(other + ":");
        if (!Statement()) return false;
        Emit(end + ":");
      } else {
        Emit(other + ":");
      }
      return true;
    }
    if (Accept("while")) {
      const std::string top = Label(), end = Label();
      Emit(top + ":");
      if (!Expect("(") || !Expr() || !Expect(")")) return false;
      Emit("BranchIfFalse " + end);
      // The top label stands before the condition, so it serves as the continue target too and the
      // condition is tested again.
      return LoopBody(top, end, [&] { Emit("BranchAlways " + top); });
    }
    if (Accept("do")) {
      // Here continue needs a label of its own: going to top would run the body again without
      // testing the condition.
      const std::string top = Label(), cont = Label(), end = Label();
      Emit(top + ":");
      m_loops.push_back({cont, end});
      if (!Statement()) return false;
      m_loops.pop_back();
      Emit(cont + ":");
      if (!Expect("while") || !Expect("(") || !Expr() || !Expect(")")) return false;
      Emit("BranchIfTrue " + top);
      Emit(end + ":");
      Accept(";");
      return true;
    }
    if (Accept("with")) {
      const std::string end = Label();
      if (!Expect("(") || !Expr() || !Expect(")")) return false;
      Emit("With " + end);
      if (!Statement()) return false;
      Emit(end + ":");
      return true;
    }
    if (Accept("delete")) {
      std::string code;
      // Place returns its code apart from m_out, so it is appended here. A variable leaves only
      // its name on the stack and takes Delete2; a member leaves object and name and takes Delete.
      // The result is popped in both cases.
      const int kind = Place(&code);
      if (!kind) return Fail("a variable or member expected after delete");
      m_out += code;
      Emit(kind == 1 ? "Delete2" : "Delete");
      Emit("Pop");
      return Expect(";");
    }
    // ForIn puts the cursor back when the header is not a for-in, and the ordinary for below
    // starts afresh. The test of m_error tells that case from a real failure.
    if (Is("for") && ForIn()) return true;
    if (!m_error.empty()) return false;
    if (Accept("for")) {
      if (!Expect("(")) return false;
      if (!Accept(";")) {
        if (!Statement()) return false;  // var or expression, with its ';'
      }
      const std::string top = Label(), cont = Label(), end = Label();
      Emit(top + ":");
      // With an empty condition no exit branch is emitted, so the loop is left by break or return.
      if (!Is(";")) {
        if (!Expr()) return false;
        Emit("BranchIfFalse " + end);
      }
      if (!Expect(";")) return false;
      std::string body;
      // The step runs after the body: compile it aside.
      std::string saved;
      // saved takes the main output and leaves m_out empty for the step; the two swaps after
      // Simple move the step into body and bring the main output back.
      saved.swap(m_out);
      if (!Is(")") && !Simple()) return false;
      body.swap(m_out);
      m_out.swap(saved);
      if (!Expect(")")) return false;
      // continue goes to cont, in front of the step, so the step still runs before the condition
      // is tested again.
      m_loops.push_back({cont, end});
      if (!Statement()) return false;
      m_loops.pop_back();
      Emit(cont + ":");
      m_out += body;
      Emit("BranchAlways " + top);
      Emit(end + ":");
      return true;
    }
    if (Accept("break")) {
      if (m_loops.empty()) return Fail("break outside a loop");
      Emit("BranchAlways " + m_loops.back().end);
      return Expect(";");
    }
    if (Accept("continue")) {
      if (m_loops.empty()) return Fail("continue outside a loop");
      Emit("BranchAlways " + m_loops.back().cont);
      return Expect(";");
    }
    if (Accept("return")) {
      // Return takes a value from the stack, so a bare return supplies undefined.
      if (Is(";"))
        Emit("Push undefined");
      else if (!Expr())
        return false;
      Emit("Return");
      return Expect(";");
    }
    if (Accept("trace")) {
      if (!Expect("(") || !Expr() || !Expect(")")) return false;
      Emit("Trace");
      return Expect(";");
    }
    // The opcode is the script word with its first letter raised: nextFrame() emits NextFrame. At
    // the start of a statement these words are therefore reserved and accept no arguments.
    for (const char* t : {"stop", "play", "nextFrame", "prevFrame"})
      if (Accept(t)) {
        if (!Expect("(") || !Expect(")")) return false;
        std::string op = t;
        op[0] = char(std::toupper(static_cast<unsigned char>(op[0])));
        Emit(op);
        return Expect(";");
      }
    return Simple() && Expect(";");
  }
  // for (var k in o) and for (k in o): the names lie on the stack above an
  // undefined marker; a break drains them.
  bool ForIn() {
    // Nothing is emitted before the in is seen, so restoring the cursor is enough to back out.
    const size_t start = m_i;
    ++m_i;
    if (!Accept("(")) return m_i = start, false;
    const bool local = Accept("var");
    if (!At(Tok::kName) || m_t[m_i + 1].text != "in") return m_i = start, false;
    const std::string name = m_t[m_i].text;
    m_i += 2;
    if (!Expr() || !Expect(")")) return false;
    const std::string top = Label(), drain = Label(), end = Label();
    Emit("Enumerate2");
    Emit(top + ":");
    // Each round consumes one entry: a copy goes to register 0, then the comparison with undefined
    // takes the entry itself. At the marker the branch leaves the loop with the marker consumed as
    // well, so the stack is back to its earlier depth.
    Emit("StoreRegister 0; Push undefined; StrictEquals; BranchIfTrue " + end);
    Emit("Push " + Quote(name) + " r0; " + (local ? "DefineLocal" : "SetVariable"));
    // continue may go straight to top, but break goes to drain because unread names are still on
    // the stack. With a and b listed and a break during a, drain consumes b, loops, consumes the
    // marker and falls through to end.
    m_loops.push_back({top, drain});
    if (!Statement()) return false;
    m_loops.pop_back();
    Emit("BranchAlways " + top);
    Emit(drain + ":");
    Emit("Push undefined; StrictEquals; BranchIfFalse " + drain);
    Emit(end + ":");
    return true;
  }
  // Registers the targets around the body and lets after() emit what belongs between the body and
  // the end label, for while the jump back to the condition.
  template <class F>
  bool LoopBody(const std::string& cont, const std::string& end, F after) {
    m_loops.push_back({cont, end});
    if (!Statement()) return false;
    m_loops.pop_back();
    after();
    Emit(end + ":");
    return true;
  }

  // An assignment, increment or expression whose value is dropped.
  bool Simple() {
    // Whether a statement is an assignment shows only once its target has been read. The text is
    // read as a place first; if no assignment operator follows, cursor and output are rewound and
    // it is read again as an expression. Assignments and increments exist only here, so they
    // cannot be used inside an expression.
    const size_t start = m_i;
    const std::string mark = m_out;
    // Try a place (name, member or index) followed by an assignment operator.
    std::string placeCode;
    int kind = Place(&placeCode);  // 0 none, 1 variable, 2 member
    static const char* const kAssign[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", "++", "--"};
    for (const char* a : kAssign) {
      if (!kind || !Is(a)) continue;
      ++m_i;
      const std::string op = a;
      m_out = mark + placeCode;
      // The first copy of the place stays on the stack for the final store, the second is read for
      // the old value. x += 2 gives Push "x", Push "x", GetVariable, Push 2, Add2, SetVariable.
      // Dropping the last character of the operator yields the binary one, <<= giving <<.
      if (op != "=") {
        // The current value: the place again, read.
        m_out += placeCode + (kind == 1 ? "GetVariable\n" : "GetMember\n");
        if (op == "++" || op == "--") {
          Emit(op == "++" ? "Increment" : "Decrement");
        } else {
          if (!Expr()) return false;
          Emit(BinaryOp(op.substr(0, op.size() - 1)));
        }
      } else if (!Expr()) {
        return false;
      }
      Emit(kind == 1 ? "SetVariable" : "SetMember");
      return true;
    }
    m_i = start;
    m_out = mark;
    if (!Expr()) return false;
    // An expression leaves one value; without the Pop each such statement would deepen the stack.
    Emit("Pop");
    return true;
  }
  // Reads a place: its code pushes the name (or object and name).
  int Place(std::string* code) {
    // The last step is left unread so that the caller can store to it or delete it. Returns 1 with
    // a name on the stack, 2 with object and name, and 0 if there is no place, which includes this
    // standing alone.
    const bool self = Is("this");
    if (!At(Tok::kName) || (IsKeyword(Cur().text) && !self)) return 0;
    std::string saved;
    saved.swap(m_out);
    const size_t start = m_i;
    int kind = 1;
    if (self) {
      ++m_i;
      Emit("PushThisVariable");
      kind = 3;  // a value, not yet a place
    } else {
      Emit("Push " + Quote(m_t[m_i++].text));
    }
    for (;;) {
      if (Is(".") && m_t[m_i + 1].kind == Tok::kName) {
        // Another step follows, so what was a place so far is now read as the object. a.b.c gives
        // Push "a", GetVariable, Push "b", GetMember, Push "c" and kind 2. this is a value already
        // and needs no read.
        if (kind == 1) Emit("GetVariable");
        if (kind == 2) Emit("GetMember");
        m_i++;
        Emit("Push " + Quote(m_t[m_i++].text));
        kind = 2;
      } else if (Is("[")) {
        if (kind == 1) Emit("GetVariable");
        if (kind == 2) Emit("GetMember");
        ++m_i;
        // Leaves by break, not return, so that the swaps below still hand the caller's output
        // back.
        if (!Expr() || !Expect("]")) break;
        kind = 2;
      } else {
        break;
      }
    }
    code->swap(m_out);
    m_out.swap(saved);
    if (!m_error.empty() || kind == 3) return 0;
    (void)start;
    return kind;
  }
  // Words that must not be taken for variables or called functions. Without this test the function
  // expression function (a) {...} would look like a call of a function by that name.
  static bool IsKeyword(const std::string& t) {
    for (const char* k : {"new", "typeof", "function", "true", "false", "null", "undefined", "this", "delete", "with"})
      if (t == k) return true;
    return false;
  }

  // The forms with Not are the opposite comparison inverted: a <= b runs as not (a > b). A new
  // binary operator needs an entry here and in Precedence, and in kPuncts if it is longer than one
  // character.
  static std::string BinaryOp(const std::string& op) {
    if (op == "+") return "Add2";
    if (op == "-") return "Subtract";
    if (op == "*") return "Multiply";
    if (op == "/") return "Divide";
    if (op == "%") return "Modulo";
    if (op == "&") return "BitAnd";
    if (op == "|") return "BitOr";
    if (op == "^") return "BitXor";
    if (op == "<<") return "BitLShift";
    if (op == ">>") return "BitRShift";
    if (op == "<") return "LessThan2";
    if (op == ">") return "Greater";
    if (op == "<=") return "Greater; Not";
    if (op == ">=") return "LessThan2; Not";
    if (op == "==") return "Equals2";
    if (op == "!=") return "Equals2; Not";
    if (op == "===") return "StrictEquals";
    if (op == "!==") return "StrictEquals; Not";
    return "";
  }
  // A higher number binds tighter; 0 means the token is no binary operator and ends the
  // expression.
  static int Precedence(const std::string& op) {
    static const std::pair<const char*, int> kTable[] = {
        {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6}, {"===", 6}, {"!==", 6},
        {"<", 7},  {">", 7},  {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},  {"-", 9},   {"*", 10},
        {"/", 10}, {"%", 10}};
    for (const auto& e : kTable)
      if (op == e.first) return e.second;
    return 0;
  }

  // Precedence climbing: operators weaker than min are left to the caller. The right side is read
  // with p + 1, so equal operators group to the left and 8 - 3 - 2 gives 3. In 1 + 2 * 3 the right
  // side of + is read with min 10, takes the *, and Multiply comes before Add2.
  bool Expr(int min = 1) {
    if (!Unary()) return false;
    for (;;) {
      if (!At(Tok::kPunct)) return true;
      const std::string op = Cur().text;
      const int p = Precedence(op);
      if (p < min || !p) return true;
      ++m_i;
      if (op == "&&" || op == "||") {
        const std::string end = Label();
        // The branch consumes the copy. If the left value decides, it stays as the result;
        // otherwise it is popped and the right side takes its place, so 0 || 5 leaves 5. Either
        // way one value remains at the label.
        Emit("PushDuplicate");
        Emit((op == "&&" ? "BranchIfFalse " : "BranchIfTrue ") + end);
        Emit("Pop");
        if (!Expr(p + 1)) return false;
        Emit(end + ":");
      } else {
        if (!Expr(p + 1)) return false;
        Emit(BinaryOp(op));
      }
    }
  }
  bool Unary() {
    if (Accept("!")) return Unary() && (Emit("Not"), true);
    if (Accept("-")) {
      // Negation is a subtraction from zero, so the 0 must be pushed before the operand.
      Emit("Push 0");
      return Unary() && (Emit("Subtract"), true);
    }
    if (Accept("typeof")) return Unary() && (Emit("TypeOf"), true);
    return Postfix();
  }
  // Arguments pushed last to first, then their count.
  bool Arguments(int* n) {
    // Each argument is compiled into a string of its own so that the order can be reversed: f(1,
    // 2) pushes 2, then 1. The last argument is thus evaluated first. The caller has consumed the
    // opening parenthesis and emits the count itself.
    std::vector<std::string> args;
    if (!Accept(")")) {
      do {
        std::string saved;
        saved.swap(m_out);
        if (!Expr()) return false;
        args.push_back(m_out);
        m_out.swap(saved);
      } while (Accept(","));
      if (!Expect(")")) return false;
    }
    for (auto it = args.rbegin(); it != args.rend(); ++it) m_out += *it;
    *n = int(args.size());
    return true;
  }
  bool Postfix() {
    // Marks where this operand's code starts, so that a method call can lift everything from here
    // on as its object. For a.f().g() that is the whole first call.
    const size_t begin = m_out.size();
    // A call of a plain name: f(...).
    if (At(Tok::kName) && !IsKeyword(Cur().text) && m_t[m_i + 1].kind == Tok::kPunct && m_t[m_i + 1].text == "(") {
      const std::string name = m_t[m_i].text;
      m_i += 2;
      int n;
      if (!Arguments(&n)) return false;
      Emit("Push " + std::to_string(n) + " " + Quote(name) + "; CallFunction");
    } else if (!Primary()) {
      return false;
    }
    for (;;) {
      if (Is(".") && m_t[m_i + 1].kind == Tok::kName) {
        ++m_i;
        const std::string member = m_t[m_i++].text;
        if (Accept("(")) {
          // The object goes below the arguments' count: its code moves after them.
          const std::string object = m_out.substr(begin);
          m_out.resize(begin);
          int n;
          if (!Arguments(&n)) return false;
          m_out += "Push " + std::to_string(n) + "\n" + object + "Push " + Quote(member) + "\nCallMethod\n";
        } else {
          Emit("Push " + Quote(member) + "; GetMember");
        }
      } else if (Accept("[")) {
        if (!Expr() || !Expect("]")) return false;
        Emit("GetMember");
      } else {
        return true;
      }
    }
  }
  bool Primary() {
    const Tok t = Cur();
    if (t.kind == Tok::kNum) {
      ++m_i;
      Emit("Push " + t.text);
      return true;
    }
    if (t.kind == Tok::kStr) {
      ++m_i;
      Emit("Push " + Quote(t.text));
      return true;
    }
    if (Accept("(")) return Expr() && Expect(")");
    if (Accept("true")) return Emit("Push true"), true;
    if (Accept("false")) return Emit("Push false"), true;
    if (Accept("null") || Accept("undefined")) return Emit("Push undefined"), true;
    if (Accept("this")) return Emit("PushThisVariable"), true;
    if (Accept("function")) return Function("");
    if (Accept("new")) {
      std::string name;
      if (!Name(&name) || !Expect("(")) return false;
      int n;
      if (!Arguments(&n)) return false;
      Emit("Push " + std::to_string(n) + " " + Quote(name) + "; NewObject");
      return true;
    }
    if (Accept("[")) {
      // Elements pushed last to first, so element 0 ends on top.
      std::vector<std::string> items;
      if (!Accept("]")) {
        do {
          std::string saved;
          saved.swap(m_out);
          if (!Expr()) return false;
          items.push_back(m_out);
          m_out.swap(saved);
        } while (Accept(","));
        if (!Expect("]")) return false;
      }
      for (auto it = items.rbegin(); it != items.rend(); ++it) m_out += *it;
      Emit("Push " + std::to_string(items.size()) + "; InitArray");
      return true;
    }
    if (Accept("{")) {
      // Unlike array elements, the pairs are pushed in source order, each key before its value,
      // followed by the number of pairs.
      int n = 0;
      if (!Accept("}")) {
        do {
          std::string key;
          if (At(Tok::kStr) || At(Tok::kName)) {
            key = m_t[m_i++].text;
          } else {
            return Fail("member name expected");
          }
          if (!Expect(":")) return false;
          Emit("Push " + Quote(key));
          if (!Expr()) return false;
          ++n;
        } while (Accept(","));
        if (!Expect("}")) return false;
      }
      Emit("Push " + std::to_string(n) + "; InitObject");
      return true;
    }
    if (t.kind == Tok::kName) {
      ++m_i;
      Emit("Push " + Quote(t.text) + "; GetVariable");
      return true;
    }
    return Fail("expression expected");
  }

  std::vector<Tok> m_t;
  // The cursor into m_t; it stays on a valid token because Fail parks it on the last one.
  size_t m_i = 0;
  std::string m_out, m_error;
  // Never wound back, even when Simple discards output, so a label number is not handed out twice.
  // Gaps are harmless.
  int m_labels = 0;
  std::vector<Loop> m_loops;
};

}  // namespace

// On failure *assembly is left untouched and *error holds the line and reason, from either the
// lexer or the compiler.
bool CompileScript(const std::string& source, std::string* assembly, std::string* error) {
  std::vector<Tok> tokens;
  if (!Lex(source, &tokens, error)) return false;
  Compiler c(std::move(tokens));
  return c.Program(assembly, error);
}

}  // namespace vmvc
