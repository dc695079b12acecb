#pragma once
// The text a person sees in a web page: what the services' pages (the NOTAM search, the track
// page) wrap their messages in is dropped before a message is read.

#include <string>
#include <string_view>

namespace orvane {

/// The text as valid UTF-8: itself when it is UTF-8, else read as windows-1252 (what old pages,
/// mail programs and pastes write), each byte that code page leaves undefined as U+FFFD.
std::string TextAsUtf8(std::string_view bytes);

/// True when the text holds markup (a tag such as "<span>", "</b>", "<br>" or "<!--").
bool LooksLikeHtml(std::string_view text);

/// The page's text in UTF-8 with its tags dropped: block elements (p, div, br, tr, li, pre,
/// table, headings) break lines, character references are decoded, and the page's declared
/// encoding (windows-1252 on the track page) is honoured; without a declaration the bytes are
/// taken as UTF-8 where they are, else as windows-1252. With onlyPre, the text of the <pre>
/// blocks alone (each followed by a line break), or the whole text when there is none.
/// Scripts, styles and comments are left out. Never fails: a broken page gives what it has,
/// always as valid UTF-8 (bytes that are not of the declared encoding as U+FFFD).
std::string HtmlText(std::string_view html, bool onlyPre = false);

}  // namespace orvane
