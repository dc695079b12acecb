/*
 * Brings bytes of unknown encoding to UTF-8 and pulls the readable text out of markup. ValidUtf8
 * is the shared test: TextAsUtf8 uses it to decide whether to convert, HtmlText to choose the
 * encoding it tells libxml2. HtmlText parses the page into a tree, has Collect walk it, frees the
 * tree and then turns no-break spaces into blanks. With onlyPre the walk can run twice, the second
 * time over the whole page.
 */
#include "formats/html_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <iconv.h>

#include <cstring>
#include <mutex>

namespace orvane {
namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool BreaksLine(const char* name) {
    static const char* const kBlocks[] = {"p",  "div", "br", "tr", "li", "pre", "table", "h1",
                                          "h2", "h3",  "h4", "h5", "h6", "ul",  "ol",    "body",
                                          "blockquote", "hr", "dd", "dt", "tbody", "thead"};
    for (const char* block : kBlocks) {
        if (std::strcmp(name, block) == 0)
            return true;
    }
    return false;
}

bool Hidden(const char* name) {
    return std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 ||
           std::strcmp(name, "head") == 0;
}

// Walks the siblings from node on and recurses into their children. inPre carries down whether a
// pre element has been passed. For "<p>a</p><p>b</p>" with onlyPre false the result is "a", a line
// break, "b", a line break: the test of the last character keeps neighbouring blocks from leaving
// empty lines between them.
void Collect(xmlNode* node, bool onlyPre, bool inPre, std::string* out) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if ((inPre || !onlyPre) && n->content)
                *out += reinterpret_cast<const char*>(n->content);
            continue;
        }
        if (n->type != XML_ELEMENT_NODE || !n->name)
            continue;
        const char* name = reinterpret_cast<const char*>(n->name);
        if (Hidden(name))
            continue;
        const bool pre = std::strcmp(name, "pre") == 0;
        const bool breaks = BreaksLine(name) && (inPre || pre || !onlyPre);
        if (breaks && !out->empty() && out->back() != '\n')
            *out += '\n';
        // A table cell is a column of its row: the cells of a row stay on one line.
        if (std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0)
            *out += ' ';
        Collect(n->children, onlyPre, inPre || pre, out);
        if (breaks && !out->empty() && out->back() != '\n')
            *out += '\n';
    }
}

// UTF-8 as RFC 3629 has it: no overlong form, no surrogate, nothing above U+10FFFF (what a
// strict reader, JSON's among them, refuses).
bool ValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        // C0 and C1 could start nothing but overlong forms, so the two-byte leads begin at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            // E0 followed by 80..9F would be overlong, and ED followed by A0..BF a surrogate.
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            // F0 followed by 80..8F would be overlong, and F4 followed by 90 or more would pass
            // U+10FFFF.
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + n > s.size())
            return false;
        const unsigned char second = static_cast<unsigned char>(s[i + 1]);
        if (second < low || second > high)
            return false;
        for (size_t k = 2; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += n;
    }
    return true;
}

bool DeclaresCharset(std::string_view html) {
    // The word counts wherever it stands in the bytes, not just inside a meta tag.
    for (size_t i = 0; i + 7 <= html.size(); ++i) {
        size_t k = 0;
        static constexpr char kWord[] = "charset";
        // Setting bit 0x20 lowers ASCII capitals, so "CHARSET" matches too.
        while (k < 7 && (html[i + k] | 0x20) == kWord[k])
            ++k;
        if (k == 7)
            return true;
    }
    return false;
}

}  // namespace

std::string TextAsUtf8(std::string_view bytes) {
    if (ValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    // If this fails the loop still runs, and the bytes from 0x80 up become U+FFFD.
    iconv_t convert = iconv_open("UTF-8", "WINDOWS-1252");
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // One byte per call, so that an undefined byte costs itself and not the text after it.
        char in[1] = {char(c)};
        char result[8];
        char* inPtr = in;
        char* outPtr = result;
        size_t inLeft = 1, outLeft = sizeof result;
        if (convert != iconv_t(-1) &&
            iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1)) {
            out.append(result, size_t(outPtr - result));
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD: 0x81, 0x8D, 0x8F, 0x90, 0x9D are not defined
        }
    }
    if (convert != iconv_t(-1))
        iconv_close(convert);
    return out;
}

bool LooksLikeHtml(std::string_view text) {
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] != '<')
            continue;
        // What follows '<' decides whether it can open a tag, so "a < b" and "<5" are passed over.
        const char next = text[i + 1];
        if (IsLetter(next) || (next == '/' && IsLetter(text[i + 2])) || next == '!') {
            // The tag closes before the line does.
            for (size_t k = i + 1; k < text.size() && text[k] != '\n' && text[k] != '<'; ++k) {
                if (text[k] == '>')
                    return true;
            }
        }
    }
    return false;
}

std::string HtmlText(std::string_view html, bool onlyPre) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    // A page that declares its encoding is read as it says; one that does not is taken as
    // UTF-8 when it is, else as the Windows code page old pages and pastes were written in.
    const char* encoding = nullptr;
    // A null encoding leaves libxml2 to find the declaration in the page.
    if (!DeclaresCharset(html))
        encoding = ValidUtf8(html) ? "UTF-8" : "windows-1252";
    htmlDocPtr doc = htmlReadMemory(html.data(), int(html.size()), nullptr, encoding,
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR |
                                        HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                        HTML_PARSE_NOIMPLIED);
    std::string text;
    if (!doc)
        return text;
    if (onlyPre)
        Collect(doc->children, true, false, &text);
    // Collect adds a blank for a table cell even outside a pre, so a page without pre blocks can
    // give blanks instead of an empty string. Both lead to the second walk.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        text.clear();
        Collect(doc->children, false, false, &text);
    }
    xmlFreeDoc(doc);
    // A no-break space is a blank to every reader here.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // C2 is a lead byte in UTF-8 and does not occur inside a longer character, so the pair C2
        // A0 is a no-break space wherever it is met.
        if (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace orvane
