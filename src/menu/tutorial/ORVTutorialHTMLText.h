#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/TextLayout.h"

// Text with ranges in bold, italic or a colour, as ui::Label shows it.
struct ORVAttributedText {
  std::string text;
  // UTF-8 byte ranges of `text`, in order, not overlapping.
  std::vector<gfx::TextStyle::Attribute> attributes;
};

// The tutorial's texts are small HTML fragments from the string table. This
// reads the subset they use: <b>, <i>, <br> and a colour through
// <font color="#rrggbb"> or <span style="color:#rrggbb"> (also "#rgb"); the
// entities &amp; &lt; &gt; &quot; &#39;. Any other tag is dropped and its text
// kept, an unknown entity stays as written, a "<" that opens no tag stays
// text. Runs of white space become one blank, as in HTML, and the text is
// trimmed. Never throws; linear in the input. Any thread.
class ORVTutorialHTMLText {
 public:
  ORVTutorialHTMLText() = delete;

  static ORVAttributedText attributedTextFromHTML(std::string_view html);
  // `format` with its first "%@" replaced by `argument` and "%%" read as
  // "%"; any other "%" stays.
  static std::string stringWithFormat(std::string_view format, std::string_view argument);
};
