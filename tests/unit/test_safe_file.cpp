// Replacing files: a failed write never leaves a broken file or a stray
// temporary one behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "mainwindow/SafeFile.h"

namespace {
struct Folder {
    Folder()
    {
        path = wxFileName::CreateTempFileName(wxT("/tmp/pairvex-safe"));
        wxRemoveFile(path);
        wxMkdir(path);
    }
    ~Folder() { wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE); }
    wxString File(const char* name) const { return path + wxT("/") + name; }
    size_t Count() const
    {
        wxArrayString files;
        return wxDir::GetAllFiles(path, &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    }
    wxString path;
};

std::string Read(const wxString& name)
{
    wxFFile f(name, "rb");
    std::string s(static_cast<size_t>(f.Length()), '\0');
    if (!s.empty())
        f.Read(&s[0], s.size());
    return s;
}
} // namespace

TEST(SafeFile, WritesNewAndReplacesExistingFiles)
{
    Folder folder;
    const wxString name = folder.File("a.st3");
    ASSERT_TRUE(WriteFileReplacing(name, "first"));
    EXPECT_EQ(Read(name), "first");
    ASSERT_TRUE(WriteFileReplacing(name, "second, longer"));
    EXPECT_EQ(Read(name), "second, longer");
    EXPECT_EQ(folder.Count(), 1u);
}

TEST(SafeFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    Folder folder;
    const wxString name = folder.File("keep.png");
    ASSERT_TRUE(WriteFileReplacing(name, "precious"));
    EXPECT_FALSE(ReplaceFileWith(name, [](const wxString& temporary) {
        wxFFile(temporary, "wb").Write("half", 4);
        return false;
    }));
    EXPECT_EQ(Read(name), "precious");
    EXPECT_EQ(folder.Count(), 1u);
}

TEST(SafeFile, NewFileGetsTheUsualPermissions)
{
    Folder folder;
    const wxString name = folder.File("shared.st3");
    ASSERT_TRUE(WriteFileReplacing(name, "x"));
    const mode_t mask = umask(022);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(name.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(SafeFile, MissingFolderFails)
{
    Folder folder;
    EXPECT_FALSE(WriteFileReplacing(folder.File("no/such/folder/x.st3"), "x"));
    EXPECT_FALSE(WriteFileReplacing(folder.path + wxT("/"), "x"));
    EXPECT_EQ(folder.Count(), 0u);
}
