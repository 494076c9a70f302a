// The text of an edit box as the expression engine sees it: code-page 1252 bytes, CR LF at
// every line break, one byte per character, plus the way back from engine offsets to box
// positions (which count UTF-16 units and one unit per line break).
#pragma once

#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace tester {

class TEngineText {
  public:
    // The byte a character outside 1252 becomes; ASCII SUB, so that it never equals a
    // character the user typed.
    static constexpr char Substitute = '\x1A';

    TEngineText() = default;

    // `raw` is QTextDocument::toRawText(): paragraph and line separators mark line breaks.
    // With `trailingBreak` a line break follows the last line too (nothing for an empty text).
    static TEngineText FromRaw(const QString& raw, bool trailingBreak = false);

    const std::string& Bytes() const { return bytes_; }
    const QString& Raw() const { return raw_; }

    // 0-based engine offset -> box position; a CR and the LF after it both map to the line
    // break. Offsets are clamped to the text.
    int ToBox(int offset) const;
    // Box position -> 0-based engine offset of the character there.
    int FromBox(int pos) const;
    // A 1-based engine start and a length -> box start and length. A range that ends inside
    // a CR LF pair still covers the line break.
    std::pair<int, int> BoxRange(int start1, int length) const;
    // The box characters of a 1-based engine range, line breaks as "\n".
    QString Text(int start1, int length) const;

  private:
    int BoxEnd(int offset) const;

    QString raw_;
    std::string bytes_;
    std::vector<int> toBox_;  // one entry per byte plus the end
};

}  // namespace tester
