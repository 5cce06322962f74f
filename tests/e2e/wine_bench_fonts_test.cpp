// The bench's fonts: the window frames Wine draws take their caption buttons from Marlett
// (its "0", "1" and "r" are the minimise, maximise and close glyphs), so Marlett must be
// there, or every screenshot shows those letters instead of the buttons.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

std::string FaceChosenFor(const char* face, BYTE charset) {
  LOGFONTA wanted{};
  wanted.lfHeight = -13;
  wanted.lfCharSet = charset;
  std::strncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectA(&wanted);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  char chosen[LF_FACESIZE] = {};
  GetTextFaceA(dc, LF_FACESIZE, chosen);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return chosen;
}

TEST(WineBenchFonts, MarlettDrawsTheCaptionButtons) {
  EXPECT_EQ(FaceChosenFor("Marlett", SYMBOL_CHARSET), "Marlett");
}

}  // namespace
