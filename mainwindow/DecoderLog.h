// What the decoders say while one file is opened, gathered for a single
// message: libtiff's and libpng's complaints through the toolkit's
// handlers, the toolkit's own errors and warnings, and the lines a decoding
// child sends back. A damaged file can make a decoder complain for every
// strip, chunk or row, a million times from a few bytes; the user gets the
// first few lines and a count of the rest, and they take little memory
// however many there are. A line said again is counted, not kept. Needs no
// window or display.
#ifndef PAIRVEX_DECODERLOG_H
#define PAIRVEX_DECODERLOG_H

#include <cstddef>
#include <vector>

#include <wx/log.h>
#include <wx/string.h>

class DecoderLog : public wxLog {
public:
    // How many lines are kept word for word, and how many characters of
    // each at most.
    static const std::size_t kKeptLines = 3;
    static const std::size_t kLineLength = 300;

    struct Line {
        wxLogLevel level;
        wxString text;
    };

    // Collects everything logged from now on in place of the active log
    // target, which it gives back when destroyed.
    DecoderLog();
    ~DecoderLog() override;
    DecoderLog(const DecoderLog&) = delete;
    DecoderLog& operator=(const DecoderLog&) = delete;

    const std::vector<Line>& Kept() const { return m_kept; }
    // Lines said but not kept, and the most severe level among them.
    long long Unshown() const { return m_unshown; }
    wxLogLevel UnshownLevel() const { return m_unshownLevel; }
    // The most severe level of all the lines (wxLOG_Max when none).
    wxLogLevel Level() const;

    // Counts lines that were said elsewhere (in a decoding child) and not
    // kept there, in the collection that is active now, if any.
    static void AddUnshown(long long count, wxLogLevel level);

    // The kept lines one to a line, then how many more there were; empty
    // when nothing was said.
    wxString Text() const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override;

private:
    wxLog* m_previous;
    DecoderLog* m_outer;
    std::vector<Line> m_kept;
    long long m_unshown = 0;
    wxLogLevel m_unshownLevel = wxLOG_Max;
};

#endif
