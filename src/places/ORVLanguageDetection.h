#pragma once

#include <optional>
#include <string>
#include <string_view>

// The language of a text, as a language code ("en", "de", "pt", "zh-Hant"),
// guessed over the whole UTF-8 text by the compact language detector (CLD2);
// nothing when it cannot tell reliably (a short or mixed text, digits only).
// Any thread.
std::optional<std::string> detectLanguage(std::string_view text);
