/*
 * Stands in as the active log target while alive, keeping the first few distinct lines word for
 * word and only counting the rest with their most severe level. Collections nest: each remembers
 * the previous target and collection and restores both when destroyed, so they must be destroyed
 * in reverse order.
 */
#include "mainwindow/DecoderLog.h"

#include <algorithm>

#include "mainwindow/Czech.h"

namespace {

// The collection that lines go to now, the innermost one.
DecoderLog* g_active = nullptr;

wxLogLevel MoreSevere(wxLogLevel a, wxLogLevel b)
{
    // Lower wxLogLevel values are more severe, so min picks the worse: wxLOG_Error beside
    // wxLOG_Warning gives wxLOG_Error.
    return std::min(a, b);
}

} // namespace

DecoderLog::DecoderLog() : m_previous(wxLog::SetActiveTarget(this)), m_outer(g_active)
{
    g_active = this;
}

DecoderLog::~DecoderLog()
{
    g_active = m_outer;
    wxLog::SetActiveTarget(m_previous);
}

wxLogLevel DecoderLog::Level() const
{
    wxLogLevel level = m_unshownLevel;
    for (const Line& line : m_kept)
        level = MoreSevere(level, line.level);
    return level;
}

void DecoderLog::AddUnshown(long long count, wxLogLevel level)
{
    // The count goes to the innermost collection alive; with none, it is dropped.
    if (!g_active || count <= 0)
        return;
    g_active->m_unshown += count;
    g_active->m_unshownLevel = MoreSevere(g_active->m_unshownLevel, level);
}

wxString DecoderLog::Text() const
{
    wxString text;
    for (const Line& line : m_kept) {
        if (!text.empty())
            text << wxT("\n");
        text << line.text;
    }
    if (m_unshown > 0) {
        if (!text.empty())
            text << wxT("\n");
        text << wxString::Format(Cz("Dalších hlášení dekodéru: %lld."), m_unshown);
    }
    return text;
}

void DecoderLog::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&)
{
    // Repeats are compared after cutting, so two 400-character messages sharing their first 300
    // characters count as one line said again.
    const wxString text = message.length() > kLineLength ? message.Left(kLineLength) + Cz("…") : message;
    // A line said again tells nothing new: decoders repeat theirs for every
    // piece of a damaged file.
    const bool again =
        std::any_of(m_kept.begin(), m_kept.end(), [&text](const Line& line) { return line.text == text; });
    if (again || m_kept.size() >= kKeptLines) {
        ++m_unshown;
        m_unshownLevel = MoreSevere(m_unshownLevel, level);
        return;
    }
    m_kept.push_back({level, text});
}
