// Files for the display-free tests: a fresh folder for each test, and whole
// files read and written in one go.
#ifndef PAIRVEX_TESTFILES_H
#define PAIRVEX_TESTFILES_H

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

// Every entry of a folder, hidden ones and folders included, by name; none
// when the folder cannot be read.
inline std::vector<std::string> FolderEntries(const wxString& path)
{
    std::vector<std::string> names;
    wxDir dir(path);
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
         more; more = dir.GetNext(&name))
        names.push_back(std::string(name.utf8_str().data()));
    std::sort(names.begin(), names.end());
    return names;
}

// A folder under /tmp, removed with everything in it afterwards. It is
// open to every user, so that a test's unprivileged child can reach it.
class TestFolder {
public:
    explicit TestFolder(const char* prefix = "pairvex-test")
    {
        path = wxFileName::CreateTempFileName(wxT("/tmp/") + wxString::FromUTF8(prefix));
        wxRemoveFile(path);
        wxMkdir(path);
        chmod(path.fn_str(), 0755);
    }
    ~TestFolder() { wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // A name in the folder; a narrow name is UTF-8.
    wxString File(const char* name) const { return File(wxString::FromUTF8(name)); }
    wxString File(const wxString& name) const { return path + wxT("/") + name; }

    // Every entry, hidden ones and folders included, by name.
    std::vector<std::string> Names() const { return FolderEntries(path); }

    // How many files, hidden ones included, the folder holds.
    size_t FileCount() const
    {
        wxArrayString files;
        return wxDir::GetAllFiles(path, &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    }

    wxString path;
};

// The whole content of a file, empty when it cannot be read.
inline std::string ReadFileBytes(const wxString& name)
{
    wxFFile f(name, wxT("rb"));
    std::string bytes;
    if (!f.IsOpened())
        return bytes;
    char buffer[65536];
    size_t n;
    while ((n = f.Read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

// Makes `bytes` the whole content of a file; false when that failed.
inline bool WriteFileBytes(const wxString& name, const std::string& bytes)
{
    wxFFile f(name, wxT("wb"));
    return f.IsOpened() && (bytes.empty() || f.Write(bytes.data(), bytes.size()) == bytes.size()) && f.Close();
}

#endif
