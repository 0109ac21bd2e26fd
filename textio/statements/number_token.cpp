// SPDX-License-Identifier: MIT
// number_token.cpp - implements detail/number_token.h: the scan of a numeric
// value beyond its common shape, carried on from where the inline part stood:
// exponents, every terminator, long mantissas, special forms and the
// scanning errors.
#include "textio/statements/detail/number_token.h"

#include "textio/messages/io_messages.h"
#include "textio/numbers/decimal_to_binary32.h"

namespace beamcorr::textio::detail {
namespace {

bool endsSpecial(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')'; }
// An asterisk ends an ordinary value too; the token says whether it did.
bool endsNumber(char c) { return endsSpecial(c) || c == '*'; }
bool startsSpecial(char c) { return folded(c) == 'i' || folded(c) == 'n'; }

// The end of a special form that starts at p.
const char* specialEnd(const char* p, const char* const end) {
  bool seenN = false;
  // The sign at begin is not a terminator, so the form's length includes it. Once an N has
  // appeared, a '(' jumps to the next ')', so blanks or commas inside a NaN payload don't end the
  // form; an unclosed '(' runs it to the record's end.
  while (p != end && !endsSpecial(*p)) {
    if (folded(*p) == 'n') seenN = true;
    if (*p == '(' && seenN) {
      const char* close = p + 1;
      while (close != end && *close != ')') ++close;
      if (close == end) return end;
      p = close + 1;
      continue;
    }
    ++p;
  }
  return p;
}

// Where the scan stands in the real grammar.
enum class Phase : std::uint8_t { mantissa, letter, exponentSign, exponentDigits, malformed };

}  // namespace

NumberToken continueNumber(const char* const begin, const char* const end, const char* p, const char* integerEnd,
                           const char* point, std::uint64_t significand, bool exact) {
  NumberToken token{};
  token.negative = *begin == '-';
  const char* const digits = begin + (isSign(*begin) ? 1 : 0);
  // A special form is tried only when nothing but a sign precedes p and the next character folds
  // to i or n, as in "-inf" or "NaN(1)".
  if (p == digits && point == nullptr && p != end && startsSpecial(*p)) {
    token.kind = NumberToken::Kind::special;
    token.length = static_cast<std::uint32_t>(specialEnd(begin, end) - begin);
    return token;
  }

  // The scanning rules' state, as left by the inline part.
  std::ptrdiff_t mantissaDigits = (integerEnd - digits) + (point != nullptr ? p - point - 1 : 0);
  bool pointSeen = point != nullptr;
  bool exponentSeen = false;
  bool afterSign = digits != begin && p == digits && point == nullptr;
  bool digitSinceSign = mantissaDigits > 0;
  // The grammar's state and the number.
  Phase phase = Phase::mantissa;
  const char* mantissaEnd = nullptr;
  std::uint64_t exponent = 0;
  bool negativeExponent = false;
  std::uint8_t error = 0;
  const auto leaveMantissa = [&](Phase next) {
    if (phase == Phase::mantissa) mantissaEnd = p;
    phase = next;
  };

  while (p != end && !endsNumber(*p)) {
    const char c = *p;
    if (isDigit(c)) {
      digitSinceSign = true;
      afterSign = false;
      std::uint64_t ignored = 0;
      if (phase == Phase::mantissa) {
        // Mantissa digits enter significand only while exact and fewer than kExactDigits are held;
        // the first digit beyond that clears exact, and the rest are only counted, so
        // mantissaDigits and the fraction length stay true.
        const char* q = digitRun(p, digitBound(p, end, exact ? kExactDigits - mantissaDigits : 0), significand);
        if (q != end && isDigit(*q)) {
          exact = false;
          q = digitRun(q, end, ignored);
        }
        mantissaDigits += q - p;
        p = q;
      } else if (phase == Phase::malformed) {
        p = digitRun(p, end, ignored);
      } else {
        // Exponent digits saturate at kDecimalExponentLimit, so a very long exponent can't
        // overflow.
        p = cappedDigits(p, end, kDecimalExponentLimit, exponent);
        if (exponent > kDecimalExponentLimit) exponent = kDecimalExponentLimit;
        phase = Phase::exponentDigits;
      }
      continue;
    }
    if (isSign(c)) {
      // Two signs with no digit between them, as in "+-1" or "1E+-2", are a syntax error.
      if (afterSign) {
        error = kSyntaxError;
        break;
      }
      afterSign = true;
      digitSinceSign = false;
      negativeExponent = c == '-';
      // A sign inside a mantissa that already has digits starts an exponent without a letter
      // ("1.5+3"); with no digits yet, or after exponent digits, the form becomes malformed rather
      // than an error.
      if (phase == Phase::mantissa) leaveMantissa(mantissaDigits > 0 ? Phase::exponentSign : Phase::malformed);
      else if (phase == Phase::letter) phase = Phase::exponentSign;
      else phase = Phase::malformed;
    } else if (c == '.') {
      if (pointSeen) {
        error = kSyntaxError;
        break;
      }
      pointSeen = true;
      afterSign = false;
      if (phase == Phase::mantissa) point = p;
      else phase = Phase::malformed;
    } else if (isExponentLetter(c)) {
      // A letter is refused after another letter, or when no digit has come since the last sign,
      // e.g. "E5" or "1+E2".
      if (exponentSeen || !digitSinceSign) {
        error = kSyntaxError;
        break;
      }
      exponentSeen = true;
      afterSign = false;
      leaveMantissa(phase == Phase::mantissa ? Phase::letter : Phase::malformed);
    } else {
      error = kSyntaxError;
      break;
    }
    ++p;
  }
  // A token that ends with no digit after its last sign, e.g. "+", "." or "1E+", is a syntax
  // error.
  if (error == 0 && !digitSinceSign) error = kSyntaxError;
  if (phase == Phase::mantissa) mantissaEnd = p;

  token.length = static_cast<std::uint32_t>(p - begin);
  token.error = error;
  // Only an error-free token stopped by '*' is flagged; that is how a repeat count is recognised.
  token.atAsterisk = error == 0 && p != end && *p == '*';
  token.kind = pointSeen || exponentSeen ? NumberToken::Kind::real : NumberToken::Kind::integer;
  token.malformed = phase == Phase::malformed;
  token.exact = exact && error == 0 && !token.malformed;
  token.integerEnd = static_cast<std::uint32_t>((point != nullptr ? point : mantissaEnd) - begin);
  token.mantissaEnd = static_cast<std::uint32_t>(mantissaEnd - begin);
  const std::int64_t fraction = point != nullptr ? mantissaEnd - point - 1 : 0;
  const auto written = static_cast<std::int64_t>(exponent);
  // The written exponent less the fraction digits scales the digit string read as an integer:
  // "12.5E3" gives 3 - 1 = 2, i.e. 125 × 10^2.
  token.exponent10 = (negativeExponent ? -written : written) - fraction;
  token.significand = significand;
  return token;
}

}  // namespace beamcorr::textio::detail
