#include "mainwindow/SafeFile.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace {

// An empty file beside `name` under a name of our own, made so that no
// other file is taken over; its path, or empty when none could be made.
wxString CreateTempBeside(const wxString& name)
{
    static unsigned counter = 0;
    wxFileName fn(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fn.SetFullName(wxString::Format(wxT(".pairvex-%lu-%u.tmp"), wxGetProcessId(), counter++));
        const wxString path = fn.GetFullPath();
        wxFile file;
        if (file.Create(path, false, wxS_DEFAULT)) {
            file.Close();
            return path;
        }
        if (!wxFileExists(path))
            return wxString(); // the folder takes no new file
    }
    return wxString();
}

// The file that a save to `name` writes: a symbolic link is followed, so
// the link stays and its target gets the new picture.
wxString FileBehindLinks(const wxString& name)
{
    wxFileName fn(name);
    for (int depth = 0; depth < 16; ++depth) {
        if (!wxFileName::Exists(fn.GetFullPath(), wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW))
            break;
        const wxFileName target = fn.ResolveLink();
        if (!target.IsOk())
            break;
        fn = target;
    }
    return fn.GetFullPath();
}

} // namespace

bool ReplaceFileWith(const wxString& name, const std::function<bool(const wxString& temporary)>& write)
{
    wxLogNull quiet;
    if (name.empty() || wxFileName(name).GetFullName().empty())
        return false;
    const wxString target = FileBehindLinks(name);
    // A write-protected file stays as it is.
    if (wxFileExists(target) && !wxIsWritable(target))
        return false;
    // The temporary file lies in the same folder, so the rename never
    // crosses file systems.
    const wxString temporary = CreateTempBeside(target);
    if (temporary.empty())
        return false;
    if (!write(temporary) || !wxRenameFile(temporary, target, true)) {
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
