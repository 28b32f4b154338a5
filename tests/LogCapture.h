// Collects what the program logs while it lives, in place of the log target
// the test runner set.
#ifndef PAIRVEX_LOGCAPTURE_H
#define PAIRVEX_LOGCAPTURE_H

#include <cstddef>
#include <string>

#include <wx/log.h>

class LogCapture : public wxLog {
public:
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    const std::string& Text() const { return m_text; }
    // How many records were logged (a record may hold several lines).
    std::size_t Records() const { return m_records; }
    bool Holds(const std::string& part) const { return m_text.find(part) != std::string::npos; }

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override
    {
        m_text += std::string(message.utf8_str().data()) + "\n";
        ++m_records;
    }

private:
    wxLog* m_previous = nullptr;
    std::string m_text;
    std::size_t m_records = 0;
};

#endif
