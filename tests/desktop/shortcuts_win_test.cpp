// Shell links written through the system's shell-link object and read back through it.
#include "desktop/shortcuts_win.h"

#include <gtest/gtest.h>
#include <objidl.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "base/win/com_ptr_win.h"

namespace {

// The four fields read back from a saved link, each as the ANSI text the shell-link object
// returns.
struct LinkContents {
  std::string path;
  std::string working_directory;
  std::string arguments;
  std::string description;
};

// Converts ANSI code page text to UTF-16 for the file name IPersistFile takes. A UTF-16 result
// never holds more units than the input has bytes, so a buffer the input's length suffices; it is
// then cut to the count converted, and a failed conversion gives an empty string.
std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

// Loads the link file into a fresh shell-link object through its IPersistFile interface, then
// reads each field through one MAX_PATH buffer. The buffer is emptied before each read, so a
// getter that writes nothing leaves an empty field rather than the previous one.
LinkContents ReadLink(const std::string& link_file) {
  ComPtr<IShellLinkA> link;
  EXPECT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IShellLinkA, link.put_void()));
  ComPtr<IPersistFile> file;
  EXPECT_HRESULT_SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put_void()));
  EXPECT_HRESULT_SUCCEEDED(file->Load(Wide(link_file).c_str(), STGM_READ));
  char text[MAX_PATH] = {};
  LinkContents contents;
  // SLGP_RAWPATH returns the path as stored, without expanding environment strings, so it compares
  // directly with the path given.
  link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  contents.path = text;
  text[0] = '\0';
  link->GetWorkingDirectory(text, MAX_PATH);
  contents.working_directory = text;
  text[0] = '\0';
  link->GetArguments(text, MAX_PATH);
  contents.arguments = text;
  text[0] = '\0';
  link->GetDescription(text, MAX_PATH);
  contents.description = text;
  return contents;
}

class ShellLinkTest : public ::testing::Test {
 protected:
  // Builds an empty program file in a folder named 表ソ inside the work folder, which is given at
  // build time as a Unix path and reached through the Z: drive. It also removes any link already
  // there, so each test starts without one.
  void SetUp() override {
    // COM must be initialised on this thread before ReadLink can create the shell-link object.
    ASSERT_TRUE(com_.ok());
    std::string unix_dir = QUORVEL_TEST_WORK_DIR;
    dir_ = "Z:" + unix_dir;
    for (char& c : dir_) {
      if (c == '/') c = '\\';
    }
    // Creation failing because the folder already exists is ignored; only the program file's
    // creation is asserted.
    CreateDirectoryA(dir_.c_str(), nullptr);
    // A program in a folder whose name holds a 0x5C second byte.
    program_dir_ = dir_ + "\\表ソ";
    CreateDirectoryA(program_dir_.c_str(), nullptr);
    program_ = program_dir_ + "\\Quorvel.exe";
    HANDLE file =
        CreateFileA(program_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    link_ = dir_ + "\\Quorvel.lnk";
    DeleteFileA(link_.c_str());
  }
  void TearDown() override { DeleteFileA(link_.c_str()); }

  ComApartment com_;
  std::string dir_, program_dir_, program_, link_;
};

TEST_F(ShellLinkTest, TargetAndItsFolderReadBack) {
  ASSERT_TRUE(CreateShellLink(program_, Wide(link_)));
  const LinkContents contents = ReadLink(link_);
  EXPECT_EQ(contents.path, program_);
  // The working directory is the target's folder, with the 0x5C second byte of 表 left inside the
  // name.
  EXPECT_EQ(contents.working_directory, program_dir_);
  EXPECT_EQ(contents.arguments, "");
  EXPECT_EQ(contents.description, "");
}

TEST_F(ShellLinkTest, ProgramAtADriveRootWorksInTheDriveAlone) {
  ASSERT_TRUE(CreateShellLink("C:\\Quorvel.exe", Wide(link_)));
  const LinkContents contents = ReadLink(link_);
  EXPECT_EQ(contents.path, "C:\\Quorvel.exe");
  // A target at a drive root gets the drive with its colon as working directory, matching
  // ShortcutWorkingDirectory.
  EXPECT_EQ(contents.working_directory, "C:");
}

TEST_F(ShellLinkTest, AnExistingLinkIsReplaced) {
  ASSERT_TRUE(CreateShellLink("C:\\Quorvel.exe", Wide(link_)));
  ASSERT_TRUE(CreateShellLink(program_, Wide(link_)));
  EXPECT_EQ(ReadLink(link_).path, program_);
  WIN32_FIND_DATAA found{};
  // The pattern in the work folder matches only the link, since the program lies in a subfolder.
  HANDLE search = FindFirstFileA((dir_ + "\\Quorvel*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // Starts at one for the file FindFirstFileA returned and counts the rest, so one means the
  // second write replaced the link and left no second file beside it.
  int count = 1;
  while (FindNextFileA(search, &found)) ++count;
  FindClose(search);
  EXPECT_EQ(count, 1);
}

TEST_F(ShellLinkTest, AFolderThatIsNotThereFailsAndWritesNothing) {
  const std::string nowhere = dir_ + "\\no such folder\\Quorvel.lnk";
  // Saving fails when the link's folder is missing, and no file is left at that path.
  EXPECT_FALSE(CreateShellLink(program_, Wide(nowhere)));
  EXPECT_EQ(GetFileAttributesA(nowhere.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
