#include "mainwindow/Language.h"

#include <clocale>
#include <cstring>
#include <string>

#include <libintl.h>
#include <locale.h>

namespace {

// Where the C library's translations are. While the process runs, its
// "libc" texts are looked up in a place that holds none.
std::string& LibcCatalogs()
{
    static std::string folder;
    return folder;
}

const char kNoCatalogs[] = "/dev/null";

// GNU's strerror_r gives back the text; the POSIX one fills the buffer.
struct ErrorText {
    const char* buffer;
    const char* operator()(const char* text) const { return text; }
    const char* operator()(int) const { return buffer; }
};

wxString ProcessErrorText(int code)
{
    char buffer[256] = "";
    const char* text = ErrorText{buffer}(strerror_r(code, buffer, sizeof buffer));
    const wxString utf8 = wxString::FromUTF8(text);
    return utf8.empty() ? wxString::From8BitData(text) : utf8;
}

} // namespace

void UseDesktopLanguage()
{
    std::setlocale(LC_MESSAGES, "");
    // gettext converts a translation to the character set of LC_CTYPE, which
    // stays "C": the C library's Czech texts would come as ASCII with a '?'
    // for every accented letter, in the toolkit's "(error N: ...)" lines and
    // in GLib's messages. Asked for in UTF-8 instead, GLib (which converts
    // them from the locale's character set) fails on them and aborts in its
    // D-Bus code. So those texts stay English, as they were, and
    // SystemErrorText asks for the translation itself.
    if (LibcCatalogs().empty()) {
        const char* folder = bindtextdomain("libc", nullptr);
        LibcCatalogs() = folder ? folder : "";
    }
    if (!LibcCatalogs().empty())
        bindtextdomain("libc", kNoCatalogs);
}

wxString SystemErrorText(int code)
{
    if (LibcCatalogs().empty())
        return ProcessErrorText(code);
    // The messages of the process's locale, in UTF-8.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    const locale_t base = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    const locale_t utf8 = base && messages ? newlocale(LC_MESSAGES_MASK, messages, base) : static_cast<locale_t>(0);
    if (!utf8) {
        if (base)
            freelocale(base);
        return ProcessErrorText(code);
    }
    // gettext keeps the translations it gave by language, not by character
    // set; each change of the binding makes it forget them, so neither the
    // UTF-8 text nor the process's English one is handed out for the other.
    bindtextdomain("libc", LibcCatalogs().c_str());
    const wxString text = wxString::FromUTF8(strerror_l(code, utf8));
    bindtextdomain("libc", kNoCatalogs);
    freelocale(utf8);
    return text.empty() ? ProcessErrorText(code) : text;
}
