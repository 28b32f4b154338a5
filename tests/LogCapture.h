// Collects what the program logs while it lives, in place of the log target
// the test runner set.
#ifndef PAIRVEX_LOGCAPTURE_H
#define PAIRVEX_LOGCAPTURE_H

#include <string>

#include <wx/log.h>

class LogCapture : public wxLog {
public:
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    const std::string& Text() const { return m_text; }
    bool Holds(const std::string& part) const { return m_text.find(part) != std::string::npos; }

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override
    {
        m_text += std::string(message.utf8_str().data()) + "\n";
    }

private:
    wxLog* m_previous = nullptr;
    std::string m_text;
};

#endif
