#include "mainwindow/SafeFile.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

bool ReplaceFileWith(const wxString& name, const std::function<bool(const wxString& temporary)>& write)
{
    wxLogNull quiet;
    const wxFileName target(name);
    if (target.GetFullName().empty())
        return false;
    // The temporary file lies in the same folder, so the rename never
    // crosses file systems.
    const wxString temporary =
        wxFileName::CreateTempFileName(target.GetPathWithSep() + wxT(".") + target.GetFullName() + wxT("."));
    if (temporary.empty())
        return false;
    if (!write(temporary) || !wxRenameFile(temporary, name, true)) {
        wxRemoveFile(temporary);
        return false;
    }
    return true;
}

bool WriteFileReplacing(const wxString& name, const std::string& bytes)
{
    return ReplaceFileWith(name, [&](const wxString& temporary) {
        wxFile file;
        if (!file.Open(temporary, wxFile::write))
            return false;
        const bool written = bytes.empty() || file.Write(bytes.data(), bytes.size()) == bytes.size();
        return file.Close() && written;
    });
}
