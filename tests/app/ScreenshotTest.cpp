/*
 * Runs the lingqi program as a child process and judges it by its exit code, its error output and
 * the PNG files it leaves behind. Each test has its own folder: run() writes the script there and
 * err() reads back what the last run reported. labelBand() reduces a picture to the raw pixels of
 * its top rows, so a test can look for text or compare two moments without a stored reference
 * picture.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Pictures of the screen from the lingqi program, with no display to draw on.
class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests that run in parallel processes out of
    // each other's folders.
    folder_ = fs::temp_directory_path() /
              ("lingqi-shots-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by an earlier run may still hold pictures
    // that would make a failed run look successful.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "data");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs lingqi on the test layout with the script on standard input; the exit code.
  int run(const std::string& arguments, const std::string& script = "") {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it.
    std::ofstream(folder_ / "script") << script;
    // The display variables and any preset SDL video driver are dropped from the child's
    // environment, so the result does not depend on the machine's desktop. Paths are quoted here,
    // but arguments goes in as it is: callers quote their own paths.
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" LINGQI_EXE "' --layout '" +
        std::string(LINGQI_TEST_DATA_DIR) + "/layout/runner.json' --data '" +
        (folder_ / "data").string() + "' --seed 7 --speed 100 " + arguments + " < '" +
        (folder_ / "script").string() + "' > /dev/null 2> '" + (folder_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << command;
    return WEXITSTATUS(status);
  }
  std::string err() const {
    std::ifstream in(folder_ / "err");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The picture's pixels from the top band where the test layout's label is drawn, or empty
  // when the file is no 720×1280 PNG.
  static std::string labelBand(const fs::path& file) {
    SDL_Surface* read = IMG_Load(file.c_str());
    if (read == nullptr) {
      return "";
    }
    // After the conversion a pixel is four bytes in the order red, green, blue, alpha, whatever
    // format the file had. hasWhiteInk() steps through the band on that basis.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(read);
    std::string band;
    if (rgba != nullptr && rgba->w == 720 && rgba->h == 1280) {
      // The pitch is the length of a row in bytes, so this copies the top 100 rows.
      band.assign(static_cast<const char*>(rgba->pixels),
                  static_cast<std::size_t>(rgba->pitch) * 100);
    }
    SDL_FreeSurface(rgba);
    return band;
  }
  // True when some pixel of the band is near white, as the label's default text colour is.
  static bool hasWhiteInk(const std::string& band) {
    // Adding to i rather than subtracting from size() keeps an empty band from wrapping round. The
    // casts matter where char is signed: a byte of 255 would read as -1 and never pass 200.
    for (std::size_t i = 0; i + 3 < band.size(); i += 4) {
      if (static_cast<unsigned char>(band[i]) > 200 &&
          static_cast<unsigned char>(band[i + 1]) > 200 &&
          static_cast<unsigned char>(band[i + 2]) > 200) {
        return true;
      }
    }
    return false;
  }

  fs::path folder_;
};

TEST_F(Screenshot, TheFlagWritesAPngOfTheLoadedScreenWithoutADisplay) {
  const fs::path shot = folder_ / "start.png";
  ASSERT_EQ(run("--screenshot '" + shot.string() + "'"), 0) << err();
  const std::string band = labelBand(shot);
  ASSERT_FALSE(band.empty()) << "no 720×1280 PNG at " << shot;
  EXPECT_TRUE(hasWhiteInk(band));
}

TEST_F(Screenshot, TheScriptCommandPicturesTheScreenAsItIsThen) {
  const fs::path before = folder_ / "before.png";
  const fs::path after = folder_ / "after.png";
  // The same script takes both pictures around one tap, so both come from a single run of the
  // program.
  ASSERT_EQ(run("--headless --script -", "screenshot " + before.string() +
                                             "\ntap Canvas/页/button\nscreenshot " +
                                             after.string() + "\nquit\n"),
            0)
      << err();
  EXPECT_EQ(err().find("screenshot:"), std::string::npos) << err();
  const std::string first = labelBand(before);
  const std::string second = labelBand(after);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second) << "the label changed from 未点击 to 已点击";
}

TEST_F(Screenshot, AnUnwritableFileOrAMissingFontFailsWithItsName) {
  const fs::path shot = folder_ / "shot.png";
  struct Case {
    std::string arguments;
    int code;
    std::string says;
  };
  // The two failures have different exit codes: 1 for the picture that cannot be written, 2 for
  // the missing font.
  for (const Case& c : {
           Case{"--screenshot /nonexistent-folder/shot.png", 1, "/nonexistent-folder/shot.png"},
           Case{"--font /nonexistent/font.ttf --screenshot '" + shot.string() + "'", 2,
                "/nonexistent/font.ttf"},
       }) {
    EXPECT_EQ(run(c.arguments), c.code) << c.arguments;
    EXPECT_NE(err().find(c.says), std::string::npos) << err();
  }
  // The font case names a writable path, so the missing file shows that the run stopped without
  // leaving a picture.
  EXPECT_FALSE(fs::exists(shot));
}

}  // namespace
