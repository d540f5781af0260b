// Decimal numbers in fields: what is read, what is refused and how, what is
// written; the same under a locale that writes a decimal comma.
#include <QLineEdit>
#include <clocale>
#include <limits>
#include <string>

#include "UiFixtures.h"

namespace ui_test {
namespace {

constexpr UINT kNumberDialog = 930;
// Field ids used both in the template and in DoDataExchange.
enum : int { kValue = 31, kLater = 32 };

const DialogTemplate kNumber = {"Number", 150, 50, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION, 0,
                                {
                                    {kValue, DialogItemKind::Edit, nullptr, 10, 10, 60, 12, WS_TABSTOP | WS_BORDER},
                                    {kLater, DialogItemKind::Edit, nullptr, 10, 28, 60, 12, WS_TABSTOP | WS_BORDER},
                                }};

class NumberDialog : public CDialog {
 public:
  NumberDialog() : CDialog(kNumberDialog) {}
  // 2.5 is the untouched value that refused text must leave in place. The bounds match the wording
  // of kOutside.
  double m_dValue = 2.5;
  double m_dMin = -0.5;
  double m_dMax = 1000.5;
  CString m_strLater = "later";

 protected:
  // Fields are exchanged in this order. When kValue fails its read or range check, kLater is not
  // exchanged, so m_strLater keeps "later".
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kValue, m_dValue);
    DDV_MinMaxDouble(dx, m_dValue, m_dMin, m_dMax);
    DDX_Text(dx, kLater, m_strLater);
  }
};

constexpr const char* kNotANumber = "Please enter a number.";
constexpr const char* kOutside = "Please enter a number between -0.5 and 1000.5.";

class NumberFields : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterDialogTemplate(kNumberDialog, &kNumber);
  }

  void ReadEveryText() {
    struct Case {
      const char* text;
      const char* box;  // null: taken
      double value;     // as read
    };
    // A leading sign, a leading dot, exponents and surrounding spaces are accepted. A comma, NaN,
    // infinities, overflow (1e999), hex and doubled signs are refused as "not a number". Values
    // beyond ±0.5..1000.5 are refused with the range message.
    const std::vector<Case> cases = {
        {"1", nullptr, 1},         {"0.2", nullptr, 0.2},     {"1e3", nullptr, 1000},     {" 5 ", nullptr, 5},
        {"-0.25", nullptr, -0.25}, {"+7", nullptr, 7},        {".5", nullptr, 0.5},       {"1000.5", nullptr, 1000.5},
        {"", kNotANumber, 0},      {"abc", kNotANumber, 0},   {"1,5", kNotANumber, 0},    {"nan", kNotANumber, 0},
        {"inf", kNotANumber, 0},   {"-inf", kNotANumber, 0},  {"1e999", kNotANumber, 0},  {"0x10", kNotANumber, 0},
        {"1 2", kNotANumber, 0},   {"--1", kNotANumber, 0},   {"1000.75", kOutside, 1000.75}, {"-0.75", kOutside, -0.75},
        {"1e4", kOutside, 1e4},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("\"") + c.text + "\"");
      m_boxes.clear();
      // A new dialog for each case, so one case's value cannot carry into the next.
      NumberDialog dialog;
      ASSERT_TRUE(dialog.Create(kNumberDialog));
      Child<QLineEdit>(dialog, kValue)->setText(c.text);
      // Changed text that shows whether the exchange reached the later field.
      Child<QLineEdit>(dialog, kLater)->setText("changed");
      const BOOL taken = dialog.UpdateData(TRUE);
      if (!c.box) {
        EXPECT_TRUE(taken);
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_EQ(dialog.m_dValue, c.value);
        EXPECT_EQ(dialog.m_strLater, CString("changed"));
      } else {
        EXPECT_FALSE(taken);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, c.box);
        EXPECT_EQ(m_boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
        // After a refusal, the focus goes back to the field that failed.
        EXPECT_EQ(WidgetOfWindow(dialog.m_hWnd)->focusWidget(), Child<QWidget>(dialog, kValue));
        // A number outside the range was read before its check, as whole
        // numbers are; text that is none leaves the field. Later fields stay.
        EXPECT_EQ(dialog.m_dValue, c.box == kOutside ? c.value : 2.5);
        EXPECT_EQ(dialog.m_strLater, CString("later"));
      }
      dialog.DestroyWindow();
    }
  }

  // The shortest text that reads back as the same value.
  void WriteAndReadBack() {
    m_boxes.clear();
    struct Case {
      double value;
      const char* text;
    };
    const std::vector<Case> cases = {{0.2, "0.2"},          {1000, "1000"},   {-2.75, "-2.75"},
                                     {1.0 / 3, "0.3333333333333333"},          {0.1 + 0.2, "0.30000000000000004"},
                                     {1e21, "1e+21"},       {1.5e-300, "1.5e-300"}};
    NumberDialog dialog;
    // The range is widened so that 1e21 and 1.5e-300 pass the range check.
    dialog.m_dMin = -std::numeric_limits<double>::max();
    dialog.m_dMax = std::numeric_limits<double>::max();
    ASSERT_TRUE(dialog.Create(kNumberDialog));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      dialog.m_dValue = c.value;
      ASSERT_TRUE(dialog.UpdateData(FALSE));
      EXPECT_EQ(Child<QLineEdit>(dialog, kValue)->text(), c.text);
      // Zeroing first shows that the value really comes from reading the text back. For example,
      // 0.1 + 0.2 needs all 17 significant digits to round-trip.
      dialog.m_dValue = 0;
      ASSERT_TRUE(dialog.UpdateData(TRUE));
      EXPECT_EQ(dialog.m_dValue, c.value);
    }
    EXPECT_TRUE(m_boxes.empty());
    dialog.DestroyWindow();
  }
};

TEST_F(NumberFields, AreReadStrictlyAndWrittenShortest) {
  ReadEveryText();
  WriteAndReadBack();
}

TEST_F(NumberFields, AreTheSameUnderALocaleWithADecimalComma) {
  struct RestoreNumeric {
    // The name is copied into a std::string because a later setlocale call may overwrite the
    // buffer it returned. The destructor restores the locale, so later tests see the original
    // numeric locale.
    std::string name = std::setlocale(LC_NUMERIC, nullptr);
    ~RestoreNumeric() { std::setlocale(LC_NUMERIC, name.c_str()); }
  } restore;
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8",
                           "es_ES.UTF-8", "it_IT.UTF-8", "pt_BR.UTF-8", "pl_PL.UTF-8"}) {
    // The first installed locale whose decimal point is a comma is kept. Locales that are missing
    // make setlocale return null and are skipped.
    if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
      comma = true;
      break;
    }
  }
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed (locale -a lists what is)";
  // The same expectations must still hold: "1,5" is refused and numbers are written with a point.
  ReadEveryText();
  WriteAndReadBack();
}

}  // namespace
}  // namespace ui_test
