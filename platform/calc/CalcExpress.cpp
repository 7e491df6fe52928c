/*
 * Turns a formula into a flat list of postfix steps once, then runs that list on a value stack for
 * each set of inputs. SetFormula gives the text to a recursive-descent parser whose functions call
 * one another from the loosest to the tightest binding and append an operator only after its
 * operands. Steps name variables and functions by position, so Calc looks up no names but depends
 * on the variable order and the function table used in the parse. Both halves report trouble by
 * throwing ECalcExpressError.
 */
#include "platform/calc/CalcExpress.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qv::calc {
namespace {

// Deep enough for any real formula, shallow enough for the parser's stack.
constexpr int kMaxDepth = 1000;

struct Function {
  const char* name;
  int minArgs;
  int maxArgs;
};
// The position in this table goes into a Func step and picks the case in Calc, so adding or moving
// an entry needs the matching change there.
constexpr Function kFunctions[] = {
    {"abs", 1, 1}, {"sqrt", 1, 1}, {"min", 2, 64}, {"max", 2, 64}, {"round", 1, 1}, {"trunc", 1, 1},
};

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which a plain char can hold, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

using Step = TCalcExpress::Step;
using Op = TCalcExpress::Op;

class Parser {
 public:
  Parser(const std::string& text, const std::vector<std::string>& variables)
      : text_(text), variables_(variables) {}

  std::vector<Step> Parse() {
    SkipBlanks();
    if (pos_ >= text_.size()) Fail("the formula is empty");
    Expression(0);
    SkipBlanks();
    // Expression stops at the first character it cannot use, so leftovers such as the p1 in "2 p1"
    // or the bracket in "p1)" are caught only here.
    if (pos_ < text_.size()) Fail("unexpected '" + std::string(1, text_[pos_]) + "'");
    // Moving the steps out leaves the parser spent; a second Parse needs a new object.
    return std::move(out_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw ECalcExpressError("Invalid formula \"" + text_ + "\": " + what + " (position " +
                            std::to_string(pos_ + 1) + ")");
  }
  void SkipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Consumes the character only on a match, but the blanks before it are skipped either way.
  bool Accept(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Depth counts grammar levels, not brackets: one parenthesis costs five, so 199 nested pairs
  // parse and the 200th is refused. Product and Power need no check of their own because every
  // recursion also passes through Unary.
  void Enter(int depth) const {
    if (depth > kMaxDepth) Fail("nested too deeply");
  }

  // sum := product (('+'|'-') product)*
  void Expression(int depth) {
    Enter(depth);
    Product(depth + 1);
    // Writing each operator right after its right operand groups from the left: 10 - 4 - 3 becomes
    // 10 4 - 3 -, which gives 3.
    for (;;) {
      if (Accept('+')) {
        Product(depth + 1);
        out_.push_back({Op::Add});
      } else if (Accept('-')) {
        Product(depth + 1);
        out_.push_back({Op::Sub});
      } else {
        return;
      }
    }
  }
  // product := unary (('*'|'/') unary)*
  void Product(int depth) {
    Unary(depth + 1);
    for (;;) {
      if (Accept('*')) {
        Unary(depth + 1);
        out_.push_back({Op::Mul});
      } else if (Accept('/')) {
        Unary(depth + 1);
        out_.push_back({Op::Div});
      } else {
        return;
      }
    }
  }
  // unary := ('+'|'-') unary | power
  void Unary(int depth) {
    Enter(depth);
    // A plus sign leaves no step behind, yet still uses up a level of depth.
    if (Accept('+')) return Unary(depth + 1);
    if (Accept('-')) {
      // The operand includes any power, so -2 ^ 2 becomes 2 2 ^ Neg and gives -4.
      Unary(depth + 1);
      out_.push_back({Op::Neg});
      return;
    }
    Power(depth + 1);
  }
  // power := primary ('^' unary)?   (right-associative, binds tighter than a sign on its left)
  void Power(int depth) {
    Primary(depth + 1);
    if (Accept('^')) {
      // Going back through Unary allows a signed exponent, as in 2 ^ -1, and groups from the
      // right: 2 ^ 3 ^ 2 is 2 to the 9th, 512.
      Unary(depth + 1);
      out_.push_back({Op::Pow});
    }
  }
  void Primary(int depth) {
    Enter(depth);
    SkipBlanks();
    if (pos_ >= text_.size()) Fail("the formula ends too early");
    const char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      Expression(depth + 1);
      if (!Accept(')')) Fail("')' expected");
      return;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number();
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') return Name(depth);
    Fail("unexpected '" + std::string(1, c) + "'");
  }
  void Number() {
    const size_t start = pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    // Digits may be missing on one side of the point, as in ".5" or "1.", but not on both.
    if (pos_ - start == 1 && text_[start] == '.') Fail("a number expected");
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      // Looks ahead with a separate index, so an 'e' without digits after it is not consumed and
      // is left for the caller to reject.
      size_t p = pos_ + 1;
      if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
      if (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p]))) {
        while (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p]))) ++p;
        pos_ = p;
      }
    }
    // Read by hand: '.' is the decimal separator whatever the C locale says.
    const std::string literal = text_.substr(start, pos_ - start);
    out_.push_back({Op::Number, ParseDecimal(literal)});
  }
  // Expects only what Number accepts: digits with at most one point, then optionally an exponent
  // with at least one digit. "1.5e2" builds 1, then 1 + 5 * 0.1, then multiplies by 100.
  static double ParseDecimal(const std::string& literal) {
    double mantissa = 0;
    double scale = 1;
    bool fraction = false;
    size_t i = 0;
    for (; i < literal.size(); ++i) {
      const char ch = literal[i];
      if (ch == '.') {
        fraction = true;
      } else if (std::isdigit(static_cast<unsigned char>(ch))) {
        if (fraction) {
          scale /= 10;
          mantissa += (ch - '0') * scale;
        } else {
          mantissa = mantissa * 10 + (ch - '0');
        }
      } else {
        break;
      }
    }
    if (i < literal.size()) {  // exponent
      ++i;
      int sign = 1;
      if (literal[i] == '+' || literal[i] == '-') sign = literal[i++] == '-' ? -1 : 1;
      int exponent = 0;
      // The cap keeps the int from overflowing however many digits follow; a power of ten that
      // large is already infinite in a double.
      for (; i < literal.size(); ++i) exponent = std::min(exponent * 10 + (literal[i] - '0'), 100000);
      mantissa *= std::pow(10.0, sign * exponent);
    }
    return mantissa;
  }
  void Name(int depth) {
    const size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
      ++pos_;
    const std::string name = text_.substr(start, pos_ - start);
    // A following bracket alone decides between function and variable, so a variable may share a
    // function's name.
    if (Accept('(')) {
      for (size_t f = 0; f < std::size(kFunctions); ++f) {
        if (!EqualsNoCase(name, kFunctions[f].name)) continue;
        int args = 0;
        if (!Accept(')')) {
          do {
            Expression(depth + 1);
            ++args;
          } while (Accept(','));
          if (!Accept(')')) Fail("')' expected");
        }
        // Checked after the list is read, so empty brackets arrive here as zero arguments.
        if (args < kFunctions[f].minArgs || args > kFunctions[f].maxArgs)
          Fail("wrong number of arguments for " + name);
        out_.push_back({Op::Func, 0, static_cast<int32_t>(f), args});
        return;
      }
      Fail("unknown function " + name);
    }
    // With names that differ only in case, the first one declared wins.
    for (size_t v = 0; v < variables_.size(); ++v) {
      if (EqualsNoCase(name, variables_[v])) {
        out_.push_back({Op::Variable, 0, static_cast<int32_t>(v)});
        return;
      }
    }
    Fail("unknown variable " + name);
  }

  // Held by reference: the text and the names must outlive the parser, which the callers ensure by
  // using a temporary within one statement.
  const std::string& text_;
  const std::vector<std::string>& variables_;
  size_t pos_ = 0;
  std::vector<Step> out_;
};

[[noreturn]] void Fault(const std::string& formula, const std::string& what) {
  throw ECalcExpressError("Error evaluating \"" + formula + "\": " + what);
}

}  // namespace

void TCalcExpress::SetVariables(std::vector<std::string> names) {
  variables_ = std::move(names);
  // Steps hold variable positions, so a new order of names would make the old program read the
  // wrong values.
  if (!formula_.empty()) program_ = Parser(formula_, variables_).Parse();
}

void TCalcExpress::SetFormula(const std::string& formula) {
  // Parsed into a local first, so a formula that throws leaves the previous text and program in
  // place.
  std::vector<Step> program = Parser(formula, variables_).Parse();
  formula_ = formula;
  program_ = std::move(program);
}

double TCalcExpress::Calc(const std::vector<double>& values) const {
  if (program_.empty()) throw ECalcExpressError("No formula to evaluate");
  std::vector<double> stack;
  // No step adds more than one value, so the stack never outgrows the program's length.
  stack.reserve(program_.size());
  auto pop = [&stack] {
    const double v = stack.back();
    stack.pop_back();
    return v;
  };
  for (const Step& s : program_) {
    switch (s.op) {
      case Op::Number:
        stack.push_back(s.number);
        break;
      case Op::Variable:
        stack.push_back(static_cast<size_t>(s.index) < values.size() ? values[s.index] : 0.0);
        break;
      case Op::Neg:
        stack.back() = -stack.back();
        break;
      case Op::Func: {
        // The arguments lie on top of the stack in written order; they are copied out, removed and
        // replaced by one result.
        std::vector<double> args(stack.end() - s.args, stack.end());
        stack.resize(stack.size() - s.args);
        double r = 0;
        switch (s.index) {
          case 0: r = std::fabs(args[0]); break;
          case 1:
            if (args[0] < 0) Fault(formula_, "square root of a negative number");
            r = std::sqrt(args[0]);
            break;
          case 2: r = *std::min_element(args.begin(), args.end()); break;
          case 3: r = *std::max_element(args.begin(), args.end()); break;
          // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
          case 4: r = std::round(args[0]); break;
          default: r = std::trunc(args[0]); break;
        }
        stack.push_back(r);
        break;
      }
      default: {
        // The right operand was pushed last, so it comes off first; swapping these two would turn
        // 10 - 4 into 4 - 10.
        const double b = pop();
        const double a = pop();
        double r = 0;
        switch (s.op) {
          case Op::Add: r = a + b; break;
          case Op::Sub: r = a - b; break;
          case Op::Mul: r = a * b; break;
          case Op::Div:
            if (b == 0) Fault(formula_, "division by zero");
            r = a / b;
            break;
          default: r = std::pow(a, b); break;
        }
        stack.push_back(r);
        break;
      }
    }
    // Tested after each step, so an overflow, a NaN from pow or a non-finite input value stops
    // here and cannot be hidden by a later min or division.
    if (!std::isfinite(stack.back())) Fault(formula_, "the result is not a finite number");
  }
  return stack.back();
}

}  // namespace qv::calc
