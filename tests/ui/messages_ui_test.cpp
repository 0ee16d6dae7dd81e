// The examiner's words for the program's English messages, through the
// translation built into the program.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/messages.h"

namespace lemtaro {
namespace {

class Messages : public ::testing::Test {
 protected:
  void SetUp() override { install_translation(); }
};

TEST_F(Messages, EveryKnownMessageHasItsTranslation) {
  EXPECT_EQ(untranslated_messages(), std::vector<std::string>{});
}

struct message_case {
  const char* english;
  const char* shown;
};

TEST_F(Messages, KnownMessagesKeepTheirNamesAndReasons) {
  const message_case cases[] = {
      // Names and the system's reasons stay as they are.
      {"cannot write \"wav/S01_L_7.wav\": No space left on device",
       "無法寫入「wav/S01_L_7.wav」：No space left on device"},
      {"duration \"2.5\" is not a whole number of seconds", "錄音秒數「2.5」不是整數"},
      // A reason that is itself a known message is translated in turn.
      {"subject number \"a/b\" cannot name a take: it holds a path separator",
       "受測者編號「a/b」不能用在音檔名稱裡：它含有路徑分隔字元"},
      {"lists/t.csv, line 4: 6 fields where the header names 5 columns",
       "lists/t.csv 第 4 行：有 6 個欄位，但標題列只有 5 欄"},
      {"the input device \"USB Mic\" cannot record at 44100 Hz as float32; it can do int16: "
       "16000, 48000 Hz; float32: none",
       "輸入裝置「USB Mic」無法以 44100 Hz、float32 錄音；它能用的是 int16：16000, 48000 Hz；"
       "float32：無"},
      {"warning: wav/0_L_0.wav is very quiet (peak -61.2 dBFS); the microphone may be muted or "
       "unplugged; the take is saved",
       "注意：wav/0_L_0.wav 音量極低（峰值 -61.2 dBFS），麥克風可能已靜音或未接上；音檔已儲存。"},
      // A name holding a placeholder or the message's own words stays whole.
      {"cannot show the picture \"./pic/%2 none.png\": Unsupported image format",
       "無法顯示圖片「./pic/%2 none.png」：Unsupported image format"},
      // Unknown text is shown as it is.
      {"something new went wrong", "something new went wrong"},
  };
  for (const message_case& c : cases) {
    EXPECT_EQ(examiner_text(c.english), QString::fromUtf8(c.shown)) << c.english;
  }
}

}  // namespace
}  // namespace lemtaro
