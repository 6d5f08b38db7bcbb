// qxnorm: prints the words the search engine cuts a text into, after folding,
// one per line; what the index compiler stores for that text.
//
//   qxnorm "Sankt-Peters Straße"     ->  sankt / peters / strasse
//   qxnorm --keep-case "ÉCOLE"       ->  ECOLE

#include <iostream>

#include "platform/base/CommandLine.h"
#include "platform/base/ProgramMain.h"
#include "searchindex/unicode/StringNormalizer.h"
#include "searchindex/unicode/Tokenizer.h"
#include "searchindex/unicode/Utf16.h"

namespace {

int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"keep-case", "help"});
  if (!args.error().empty() || args.has("help") || args.positional().empty()) {
    std::cerr << "usage: qxnorm [--keep-case] TEXT...\n"
                 "Prints the folded words of TEXT (several arguments are joined by a space).\n";
    return args.has("help") ? 0 : 2;
  }
  std::string text;
  for (const std::string& part : args.positional()) {
    if (!text.empty()) text += ' ';
    text += part;
  }
  std::u16string units = quarrix::toUtf16(text);
  quarrix::Tokenizer tokenizer;
  bool lowercase = !args.has("keep-case");
  for (const std::u16string& word : tokenizer.tokenizeNoSep(units.data(), units.size())) {
    std::cout << quarrix::toUtf8(tokenizer.normalizer().normalize(word, lowercase).buffer())
              << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("qxnorm", [&] { return run(argc, argv); });
}
