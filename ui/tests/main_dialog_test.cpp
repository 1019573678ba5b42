// The converter window driven in-process: the dialog is built from the program's own template
// and receives real window messages; a thread CBT hook reads and answers every message box and
// file dialog that opens.
#include "main_dialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert.h"
#include "resource.h"
#include "result.h"

namespace fs = std::filesystem;

namespace {

// ---- Files ----

const char kHlMap[] =
    "{\r\n"
    "\"classname\" \"worldspawn\"\r\n"
    "\"wad\" \"\\half-life\\valve\\halflife.wad\"\r\n"
    "\"mapversion\" \"220\"\r\n"
    "{\r\n"
    "( -64 -64 -16 ) ( -64 -63 -16 ) ( -64 -64 -15 ) CRETE4_WALL01 [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 1 1\r\n"
    "  ( 64 64 16 ) ( 64 64 17 ) ( 64 65 16 ) C1A0_W1 [ 0 1 0 12.5 ] [ 0 0 -1 -3 ] 90 0.5 2\r\n"
    "}\r\n"
    "}\n"
    "{\n"
    "\"classname\" \"light\"\n"
    "\"origin\" \"0 0 48\"\n"
    "\"_light\" \"255 200 100 300\"\n"
    "}\n";

// Input for the Q3-to-HL direction: one brush with two planes and a light entity, written with
// plain LF line ends, while kHlMap mixes CRLF and LF.
const char kQ3Map[] =
    "{\n"
    "\"classname\" \"worldspawn\"\n"
    "{\n"
    "( -64 -64 -16 ) ( -64 -63 -16 ) ( -64 -64 -15 ) base_wall/concrete 0 0 0 0.5 0.5 0 0 0\n"
    "( 64 64 16 ) ( 64 64 17 ) ( 64 65 16 ) gothic/block 8 -4 45 1 1 134217728 0 0\n"
    "}\n"
    "}\n"
    "{\n"
    "\"classname\" \"light\"\n"
    "\"light\" \"300\"\n"
    "\"_color\" \"1 0.5 0.25\"\n"
    "\"radius\" \"64\"\n"
    "}\n";

// Reads the whole file without newline translation, so outputs compare byte for byte; a file that
// cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so whatever the file held before is gone even when the new bytes are shorter.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// ---- What the hook sees ----

// A box that opened while a test ran: a message box or a file dialog.
struct Box {
    std::string caption;
    std::string text;     // a message box's text
    HICON icon = nullptr; // a message box's icon, if it shows one
    bool fileDialog = false;
    std::string folder; // a file dialog's folder, its file name box and its selected filter
    std::string fileName;
    std::string filter;
};

// Every box the hook saw since the last clear, in the order the boxes were activated.
std::vector<Box> g_boxes;
std::deque<std::string> g_fileAnswers; // a path to confirm, or "" to cancel
bool g_closeMainDialog;                // closes the main dialog as soon as it is shown
// Installed for each test on the current thread only, so it catches the boxes opened by the code
// that the test drives on that thread.
HHOOK g_hook;

std::string WindowText(HWND window) {
    char text[1024];
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The buffer is emptied first, so an item that does not exist reads as an empty string rather than
// as whatever the buffer held.
std::string ItemText(HWND window, int item) {
    char text[1024];
    text[0] = '\0';
    GetDlgItemTextA(window, item, text, sizeof text);
    return text;
}

// EnumChildWindows callback: it stops at the first visible icon static and stores that static's
// icon through found; a box without one leaves the icon null.
BOOL CALLBACK FindIconControl(HWND child, LPARAM found) {
    char className[32];
    GetClassNameA(child, className, sizeof className);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    // SS_ICON is a value within SS_TYPEMASK, not a single bit, so the style is masked and compared
    // rather than tested with a bitwise and alone.
    if (_stricmp(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON && (style & WS_VISIBLE)) {
        *reinterpret_cast<HICON*>(found) = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        return FALSE;
    }
    return TRUE;
}

// A file dialog fills its folder and filter after it is first activated, so it is read and
// answered a moment later, from a thread timer that its modal loop delivers.
HWND g_fileDialog;

// Thread timer callback, fired about 100 ms after a file dialog's first activation: it records
// what the dialog shows, then confirms the dialog with the next queued answer or cancels it.
void CALLBACK AnswerFileDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    // Killed at once, so each SetTimer call yields a single answer.
    KillTimer(nullptr, timer);
    HWND window = g_fileDialog;
    // Cleared so that the next file dialog's activation starts a new timer.
    g_fileDialog = nullptr;
    Box box;
    box.caption = WindowText(window);
    box.fileDialog = true;
    char text[MAX_PATH];
    // CDM_GETFOLDERPATH and CDM_GETSPEC return the needed size, which is positive only on success;
    // otherwise the field stays empty.
    if (SendMessageA(window, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(text)) > 0)
        box.folder = text;
    if (SendMessageA(window, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(text)) > 0)
        box.fileName = text;
    box.filter = ItemText(window, cmb1);
    g_boxes.push_back(box);

    // An empty queue counts as an empty answer, so an unexpected dialog is cancelled rather than
    // left open.
    std::string answer;
    if (!g_fileAnswers.empty()) {
        answer = g_fileAnswers.front();
        g_fileAnswers.pop_front();
    }
    if (answer.empty()) {
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    // The answer goes into the file name control, cmb13 when the dialog has it and edt1 otherwise;
    // IDOK is then posted, not sent, so the dialog's own modal loop handles it after this callback
    // returns.
    int nameBox = GetDlgItem(window, cmb13) ? cmb13 : edt1;
    SendMessageA(window, CDM_SETCONTROLTEXT, nameBox, reinterpret_cast<LPARAM>(answer.c_str()));
    PostMessageA(window, WM_COMMAND, IDOK, 0);
}

// Thread CBT hook that acts only on activations. The main window is recognised by its caption, and
// a window of class #32770 with a cmb1 item is treated as a file dialog. Any other window of that
// class is taken as a message box, which is recorded and dismissed with IDOK at once.
LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char className[32];
        GetClassNameA(window, className, sizeof className);
        // The main dialog's template names no class, so it shares the standard dialog class and
        // must be matched by caption before the class test.
        if (WindowText(window) == "Korvale V1.0") {
            if (g_closeMainDialog) {
                g_closeMainDialog = false;
                // Posted, so the close happens once the message loop that showed the window runs.
                PostMessageA(window, WM_CLOSE, 0, 0);
            }
        } else if (std::strcmp(className, "#32770") == 0) {
            if (GetDlgItem(window, cmb1)) {
                // A file dialog can be activated more than once; only its first activation starts
                // a timer.
                if (g_fileDialog != window) {
                    g_fileDialog = window;
                    SetTimer(nullptr, 0, 100, AnswerFileDialog);
                }
            } else {
                Box box;
                box.caption = WindowText(window);
                box.text = ItemText(window, 0xFFFF);
                EnumChildWindows(window, FindIconControl, reinterpret_cast<LPARAM>(&box.icon));
                g_boxes.push_back(box);
                // The message box's modal loop picks up this IDOK, so the Click that opened the
                // box returns with it already recorded.
                PostMessageA(window, WM_COMMAND, IDOK, 0);
            }
        }
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

// Lists every recorded box as one "[caption] text" line, for failure messages.
std::string Captions() {
    std::string captions;
    for (const Box& box : g_boxes)
        captions += "[" + box.caption + "] " + box.text + "\n";
    return captions;
}

// ---- The resources, read back from the program ----

struct TemplateControl {
    int id;
    std::string className;
    std::string text;
    int x, y, width, height;
    DWORD style;
    DWORD extendedStyle;
};

// Everything ReadDialogTemplate reads from the header; controls are kept in template order, which
// is also the dialog's tab order.
struct DialogTemplate {
    DWORD style;
    DWORD extendedStyle;
    int x, y, width, height;
    std::string menu, className, caption, font;
    int pointSize;
    std::vector<TemplateControl> controls;
};

// Reads one field that holds a string or an ordinal; ordinals come back as "#n", except the
// predefined control classes, which come back by name.
std::string ReadNameOrOrdinal(const WORD*& p) {
    // 0xFFFF in the first WORD means the next WORD is an ordinal; otherwise the field is a
    // NUL-terminated WCHAR string, and an empty string is a single zero WORD.
    if (*p == 0xFFFF) {
        WORD ordinal = p[1];
        p += 2;
        switch (ordinal) {
        case 0x80:
            return "Button";
        case 0x81:
            return "Edit";
        case 0x82:
            return "Static";
        }
        return "#" + std::to_string(ordinal);
    }
    std::string text;
    // Each WCHAR is narrowed to one char, so only plain ASCII text comes back unchanged.
    while (*p)
        text += static_cast<char>(*p++);
    ++p;
    return text;
}

// Parses the classic layout that starts with a DLGTEMPLATE header; p walks the WORD arrays that
// follow the header and each item.
DialogTemplate ReadDialogTemplate(const void* resource) {
    const auto* header = static_cast<const DLGTEMPLATE*>(resource);
    DialogTemplate dialog;
    dialog.style = header->style;
    dialog.extendedStyle = header->dwExtendedStyle;
    dialog.x = header->x;
    dialog.y = header->y;
    dialog.width = header->cx;
    dialog.height = header->cy;
    const auto* p = reinterpret_cast<const WORD*>(header + 1);
    dialog.menu = ReadNameOrOrdinal(p);
    dialog.className = ReadNameOrOrdinal(p);
    dialog.caption = ReadNameOrOrdinal(p);
    dialog.pointSize = 0;
    // The point size and face name are present only when DS_SETFONT is in the style.
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = *p++;
        dialog.font = ReadNameOrOrdinal(p);
    }
    for (int i = 0; i < header->cdit; ++i) {
        auto address = reinterpret_cast<ULONG_PTR>(p);
        // Every item starts on a DWORD boundary, so the address is rounded up to a multiple of 4:
        // an address ending in 0x6 moves to 0x8, and one ending in 0x4 stays.
        const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>((address + 3) & ~ULONG_PTR{3});
        p = reinterpret_cast<const WORD*>(item + 1);
        TemplateControl control;
        control.id = item->id;
        control.style = item->style;
        control.extendedStyle = item->dwExtendedStyle;
        control.x = item->x;
        control.y = item->y;
        control.width = item->cx;
        control.height = item->cy;
        control.className = ReadNameOrOrdinal(p);
        control.text = ReadNameOrOrdinal(p);
        // The creation data starts with its byte count; p skips that WORD and then the counted
        // bytes, so a count of 0 leaves p just past the WORD.
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p + 1) + *p);
        dialog.controls.push_back(control);
    }
    return dialog;
}

#pragma pack(push, 2)
// Packed to 2 so an entry is 14 bytes, as stored in the group resource; natural alignment would
// pad it to 16 and misplace every entry after the first.
struct IconGroupEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// Looks in the running executable; a missing resource gives null instead of a locked pointer.
const void* LoadModuleResource(LPCSTR type, LPCSTR name) {
    HRSRC found = FindResourceA(nullptr, name, type);
    return found ? LockResource(LoadResource(nullptr, found)) : nullptr;
}

// Counts the names of one resource type into the int that count points to.
BOOL CALLBACK CountName(HMODULE, LPCSTR, LPSTR, LONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR languages) {
    reinterpret_cast<std::vector<WORD>*>(languages)->push_back(language);
    return TRUE;
}

// ---- The fixture ----

// Records what the progress bar is told, then lets the bar handle it as usual.
std::vector<int> g_barPositions;
// The progress bar's own window procedure, saved when SetUp subclasses the bar.
WNDPROC g_barProcedure;

// Only PBM_SETPOS is recorded, so g_barPositions holds the positions MoveProgressBar sends during
// a run, along with any a test sets itself.
LRESULT CALLBACK RecordBar(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PBM_SETPOS)
        g_barPositions.push_back(static_cast<int>(wParam));
    return CallWindowProcA(g_barProcedure, bar, message, wParam, lParam);
}

// ProgressTarget callback for direct conversion calls: it collects the positions a run reports, to
// be compared with what the window's bar receives.
void RecordPosition(void* positions, int position) {
    static_cast<std::vector<int>*>(positions)->push_back(position);
}

// Each test gets a fresh modeless main dialog, a hook watching its thread and an empty temp folder
// named after the test.
class MainDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set first, because ShowAbout loads its icon through g_hInstance and the WinMain test
        // clears it.
        g_hInstance = GetModuleHandleA(nullptr);
        // Registers the common control classes, so the template's progress bar can be created.
        InitCommonControls();
        g_boxes.clear();
        g_fileAnswers.clear();
        g_barPositions.clear();
        g_fileDialog = nullptr;
        // Hooked before the dialog exists, so the dialog's first activation also passes through
        // WatchBoxes.
        g_hook = SetWindowsHookExA(WH_CBT, WatchBoxes, nullptr, GetCurrentThreadId());
        ASSERT_NE(g_hook, nullptr);

        dir_ = fs::temp_directory_path() /
               ("korvale-window-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Leftovers from an earlier run of the same test are removed before the folder is made
        // again.
        fs::remove_all(dir_);
        fs::create_directories(dir_);

        // A modeless dialog with no message loop: messages reach it only through direct sends, the
        // modal loops of the boxes it opens, and Pump.
        dialog_ = CreateDialogParamA(g_hInstance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDlgProc, 0);
        ASSERT_NE(dialog_, nullptr);
        ShowWindow(dialog_, SW_SHOWNORMAL);
        HWND bar = GetDlgItem(dialog_, IDC_PROGRESS);
        g_barProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordBar)));
    }

    void TearDown() override {
        // The close tests may already have destroyed the dialog.
        if (IsWindow(dialog_))
            DestroyWindow(dialog_);
        UnhookWindowsHookEx(g_hook);
        std::error_code ignored;
        // The error_code form keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir_, ignored);
    }

    std::string File(const char* name) const { return (dir_ / name).string(); }
    // BM_CLICK makes the button send its click to the dialog synchronously, so any conversion,
    // dialog or box it triggers has finished when Click returns.
    void Click(int button) { SendDlgItemMessageA(dialog_, button, BM_CLICK, 0, 0); }
    void SetPaths(const std::string& input, const std::string& output) {
        SetDlgItemTextA(dialog_, IDC_INPUT_PATH, input.c_str());
        SetDlgItemTextA(dialog_, IDC_OUTPUT_PATH, output.c_str());
    }
    int BarPosition() {
        return static_cast<int>(SendDlgItemMessageA(dialog_, IDC_PROGRESS, PBM_GETPOS, 0, 0));
    }

    // Runs the thread's queue through the dialog's keyboard handling, as the program's loop does.
    void Pump() {
        MSG message;
        // Drains the queue without blocking; IsDialogMessageA turns Enter into the default
        // button's command and Escape into IDCANCEL.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageA(dialog_, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
    }

    // Checks that exactly one message box opened with the result's text and caption. An error box
    // must carry the shared system error icon and any other box no icon, since MB_OK shows none.
    void ExpectResultBox(int result) {
        const ResultMessage* message = FindResultMessage(result);
        ASSERT_NE(message, nullptr);
        ASSERT_EQ(g_boxes.size(), 1u) << Captions();
        EXPECT_FALSE(g_boxes[0].fileDialog);
        EXPECT_EQ(g_boxes[0].text, message->text);
        EXPECT_EQ(g_boxes[0].caption, message->caption);
        EXPECT_EQ(g_boxes[0].icon, message->isError ? LoadIconA(nullptr, IDI_ERROR) : nullptr);
    }

    fs::path dir_;
    HWND dialog_ = nullptr;
};

// Looks up dialog IDD_MAIN in English (Canada), checks that no copy exists in another language,
// then compares the parsed template field by field.
TEST_F(MainDialogTest, TemplateLaysOutTheControls) {
    HRSRC found = FindResourceExA(nullptr, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(IDD_MAIN),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_CAN));
    ASSERT_NE(found, nullptr) << "no English (Canada) dialog 101";
    std::vector<WORD> languages;
    EnumResourceLanguagesA(nullptr, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(IDD_MAIN), CollectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    EXPECT_EQ(languages, std::vector<WORD>{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_CAN)});

    DialogTemplate dialog = ReadDialogTemplate(LockResource(LoadResource(nullptr, found)));
    EXPECT_EQ(dialog.style,
              DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER));
    EXPECT_EQ(dialog.extendedStyle, 0u);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.width, 186);
    EXPECT_EQ(dialog.height, 100);
    EXPECT_EQ(dialog.menu, "");
    EXPECT_EQ(dialog.className, "");
    EXPECT_EQ(dialog.caption, "Korvale V1.0");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.font, "MS Sans Serif");

    const DWORD child = WS_CHILD | WS_VISIBLE;
    // Listed in template order, which is also the tab order.
    const TemplateControl expected[] = {
        {IDC_CONVERT, "Button", "C&onvert", 7, 42, 50, 14, child | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
        {IDC_PROGRESS, "msctls_progress32", "Progress1", 62, 43, 117, 11, child | WS_BORDER, 0},
        {IDC_INPUT, "Button", "Input", 7, 7, 50, 14, child | BS_PUSHBUTTON | WS_TABSTOP, 0},
        {IDC_OUTPUT, "Button", "Output", 7, 23, 50, 12, child | BS_PUSHBUTTON | WS_TABSTOP, 0},
        {IDC_INPUT_PATH, "Edit", "", 62, 7, 117, 12, child | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0},
        {IDC_OUTPUT_PATH, "Edit", "", 62, 23, 117, 12, child | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0},
        {IDC_HL_TO_Q3, "Button", "HL -> Quake3", 20, 62, 61, 10, child | BS_AUTORADIOBUTTON | WS_GROUP, 0},
        {IDC_Q3_TO_HL, "Button", "Quake3 -> HL", 96, 63, 61, 10, child | BS_AUTORADIOBUTTON | WS_GROUP, 0},
        {IDC_ABOUT, "Button", "About", 150, 78, 29, 15, child | BS_PUSHBUTTON | WS_TABSTOP, 0},
        {IDC_FAITHFUL, "Button", "Keep textures and alignment", 7, 81, 138, 10,
         child | BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    };
    ASSERT_EQ(dialog.controls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TemplateControl& want = expected[i];
        const TemplateControl& got = dialog.controls[i];
        SCOPED_TRACE("control " + std::to_string(want.id));
        EXPECT_EQ(got.id, want.id);
        // Class names are compared without case, since a template may hold a class as an ordinal,
        // read back under a fixed spelling, or as a string in any case.
        EXPECT_EQ(_stricmp(got.className.c_str(), want.className.c_str()), 0) << got.className;
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.extendedStyle, want.extendedStyle);
    }
}

// Checks that the executable has one icon group holding a 32-pixel 4-bit image and a 48-pixel
// 8-bit image, in the group entries as well as in the images' own headers.
TEST_F(MainDialogTest, IconGroupHoldsTheTwoImages) {
    int groups = 0;
    EnumResourceNamesA(nullptr, MAKEINTRESOURCEA(14), CountName, reinterpret_cast<LONG_PTR>(&groups));
    EXPECT_EQ(groups, 1);

    const auto* group =
        static_cast<const WORD*>(LoadModuleResource(MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(IDI_MAIN)));
    ASSERT_NE(group, nullptr);
    // The group header is three WORDs with the image count last, and the entries follow straight
    // after it.
    ASSERT_EQ(group[2], 2) << "images in the group";
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(group + 3);
    const int sizes[2] = {32, 48};
    const int bits[2] = {4, 8};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("image " + std::to_string(i));
        const auto* image = static_cast<const BITMAPINFOHEADER*>(
            LoadModuleResource(MAKEINTRESOURCEA(3), MAKEINTRESOURCEA(entries[i].id)));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(entries[i].width, sizes[i]);
        EXPECT_EQ(entries[i].height, sizes[i]);
        EXPECT_EQ(entries[i].bitCount, bits[i]);
        EXPECT_EQ(image->biWidth, sizes[i]);
        EXPECT_EQ(image->biHeight, 2 * sizes[i]) << "colour rows and mask rows";
        EXPECT_EQ(image->biBitCount, bits[i]);
    }
}

// Checks the state WM_INITDIALOG leaves: empty paths, HL-to-Q3 selected, classic mode and the bar
// at 0 of 100. Focus lands on Convert, the first tab stop in the template.
TEST_F(MainDialogTest, StartsEmptyWithHalfLifeToQuake3AndTheBarAtZero) {
    EXPECT_EQ(WindowText(dialog_), "Korvale V1.0");
    EXPECT_EQ(ItemText(dialog_, IDC_INPUT_PATH), "");
    EXPECT_EQ(ItemText(dialog_, IDC_OUTPUT_PATH), "");
    EXPECT_EQ(IsDlgButtonChecked(dialog_, IDC_HL_TO_Q3), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, IDC_Q3_TO_HL), BST_UNCHECKED);
    EXPECT_EQ(g_hlToQ3, 1);
    EXPECT_EQ(g_q3ToHl, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, IDC_FAITHFUL), BST_UNCHECKED);
    EXPECT_EQ(g_faithful, 0);
    PBRANGE range;
    SendDlgItemMessageA(dialog_, IDC_PROGRESS, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(BarPosition(), 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, IDC_CONVERT));
}

// Clicking the selected button again must keep the state, and the two globals must always be
// complements.
TEST_F(MainDialogTest, RadioButtonsSwitchTheDirectionAndKeepThePaths) {
    SetPaths("a.map", "b.map");
    const struct {
        int click;
        int hlToQ3;
    } steps[] = {
        {IDC_Q3_TO_HL, 0}, {IDC_Q3_TO_HL, 0}, {IDC_HL_TO_Q3, 1}, {IDC_HL_TO_Q3, 1}, {IDC_Q3_TO_HL, 0}};
    for (const auto& step : steps) {
        Click(step.click);
        EXPECT_EQ(g_hlToQ3, step.hlToQ3);
        EXPECT_EQ(g_q3ToHl, 1 - step.hlToQ3);
        EXPECT_EQ(IsDlgButtonChecked(dialog_, IDC_HL_TO_Q3), step.hlToQ3 ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog_, IDC_Q3_TO_HL), step.hlToQ3 ? BST_UNCHECKED : BST_CHECKED);
    }
    EXPECT_EQ(ItemText(dialog_, IDC_INPUT_PATH), "a.map");
    EXPECT_EQ(ItemText(dialog_, IDC_OUTPUT_PATH), "b.map");
    EXPECT_TRUE(g_boxes.empty()) << Captions();
}

// For each direction, runs the conversion directly to learn the expected output and bar positions,
// then makes the same run through the window and compares.
TEST_F(MainDialogTest, ConvertRunsTheSelectedDirectionAndMovesTheBar) {
    using Run = int (*)(const char*, const char*, ProgressTarget, ConvertStats*);
    const struct {
        const char* name;
        int button;
        const char* map;
        Run run;
        Run otherRun;
    } cases[] = {
        {"hl-to-q3", IDC_HL_TO_Q3, kHlMap, ConvertHlToQ3, ConvertQ3ToHl},
        {"q3-to-hl", IDC_Q3_TO_HL, kQ3Map, ConvertQ3ToHl, ConvertHlToQ3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_boxes.clear();
        g_barPositions.clear();
        WriteBytes(File("in.map"), c.map);
        WriteBytes(File("out.map"), std::string(4096, 'x')); // replaced entirely

        std::vector<int> positions;
        ASSERT_EQ(
            c.run(File("in.map").c_str(), File("want.map").c_str(), {RecordPosition, &positions}, nullptr),
            CONVERT_OK);
        // The other direction must produce different bytes, or a window that ran the wrong
        // direction would still pass.
        ASSERT_EQ(c.otherRun(File("in.map").c_str(), File("other.map").c_str(), {}, nullptr), CONVERT_OK);
        ASSERT_NE(ReadBytes(File("want.map")), ReadBytes(File("other.map")))
            << "the map tells the directions apart";

        Click(c.button);
        SetPaths(File("in.map"), File("out.map"));
        Click(IDC_CONVERT);

        ExpectResultBox(CONVERT_OK);
        EXPECT_EQ(ReadBytes(File("out.map")), ReadBytes(File("want.map")));
        // The bar must receive exactly the positions the run reports, in the same order, with
        // nothing added by the window.
        EXPECT_EQ(g_barPositions, positions);
        EXPECT_EQ(BarPosition(), 100);
        EXPECT_EQ(ItemText(dialog_, IDC_INPUT_PATH), File("in.map")) << "nothing is reset after a run";
    }
}

// The check box chooses the mode of every following run, in both directions, and a faithful
// success box lists the run's counts below its message.
TEST_F(MainDialogTest, KeepTexturesAndAlignmentRunsTheFaithfulMode) {
    ConvertOptions faithful;
    faithful.mode = ConvertMode::Faithful;
    const struct {
        const char* name;
        int button;
        const char* map;
        ConvertDirection direction;
    } cases[] = {
        {"hl-to-q3", IDC_HL_TO_Q3, kHlMap, ConvertDirection::HlToQ3},
        {"q3-to-hl", IDC_Q3_TO_HL, kQ3Map, ConvertDirection::Q3ToHl},
    };
    // Clicked once before the loop, so the mode stays faithful across both runs and both
    // directions.
    Click(IDC_FAITHFUL);
    EXPECT_EQ(g_faithful, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_boxes.clear();
        WriteBytes(File("in.map"), c.map);
        ConvertStats stats{};
        // The expected output and counts come from the same faithful run, made directly.
        const int result =
            c.direction == ConvertDirection::HlToQ3
                ? ConvertHlToQ3(File("in.map").c_str(), File("want.map").c_str(), {}, &stats, faithful)
                : ConvertQ3ToHl(File("in.map").c_str(), File("want.map").c_str(), {}, &stats, faithful);
        ASSERT_EQ(result, CONVERT_OK);

        Click(c.button);
        SetPaths(File("in.map"), File("out.map"));
        Click(IDC_CONVERT);

        ASSERT_EQ(g_boxes.size(), 1u) << Captions();
        EXPECT_EQ(g_boxes[0].caption, "Success!");
        EXPECT_EQ(g_boxes[0].text, std::string("Map processed Successfully!\n\n") +
                                       SummaryCounts(stats, c.direction, ConvertMode::Faithful, "\n"));
        EXPECT_EQ(ReadBytes(File("out.map")), ReadBytes(File("want.map")));
        EXPECT_EQ(IsDlgButtonChecked(dialog_, IDC_FAITHFUL), BST_CHECKED) << "kept for the next run";
    }
    Click(IDC_FAITHFUL);
    EXPECT_EQ(g_faithful, 0);
    g_boxes.clear();
    // Runs with the last case's paths and direction, now in classic mode.
    Click(IDC_CONVERT);
    ExpectResultBox(CONVERT_OK); // classic again: the message alone
}

// The check box follows About in the tab order, and the order wraps from it back to Convert.
TEST_F(MainDialogTest, TheCheckBoxIsTheLastTabStop) {
    HWND about = GetDlgItem(dialog_, IDC_ABOUT);
    HWND checkBox = GetDlgItem(dialog_, IDC_FAITHFUL);
    EXPECT_EQ(GetNextDlgTabItem(dialog_, about, FALSE), checkBox);
    EXPECT_EQ(GetNextDlgTabItem(dialog_, checkBox, FALSE), GetDlgItem(dialog_, IDC_CONVERT));
}

// Each failing input must show its own error box, reset the bar and leave both path boxes as
// typed.
TEST_F(MainDialogTest, FailedRunsShowTheirErrorBoxes) {
    WriteBytes(File("in.map"), kHlMap);
    const struct {
        const char* name;
        std::string input;
        std::string output;
        int result;
    } cases[] = {
        {"both boxes empty", "", "", CONVERT_NO_INPUT},
        {"missing input", File("missing.map"), File("out.map"), CONVERT_NO_INPUT},
        {"empty output box", File("in.map"), "", CONVERT_NO_OUTPUT},
        {"output in a missing folder", File("in.map"), File("no-such-folder\\out.map"), CONVERT_NO_OUTPUT},
        {"output names the input", File("in.map"), File("in.map"), CONVERT_SAME_FILE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_boxes.clear();
        // Moves the bar to 60 first, so a bar at 0 after the run shows that the run itself reset
        // it.
        SendDlgItemMessageA(dialog_, IDC_PROGRESS, PBM_SETPOS, 60, 0);
        SetPaths(c.input, c.output);
        Click(IDC_CONVERT);

        ExpectResultBox(c.result);
        EXPECT_EQ(BarPosition(), 0) << "the run starts the bar again";
        EXPECT_EQ(ItemText(dialog_, IDC_INPUT_PATH), c.input);
        EXPECT_EQ(ItemText(dialog_, IDC_OUTPUT_PATH), c.output);
    }
    EXPECT_FALSE(fs::exists(File("out.map"))) << "a missing input leaves the output alone";
    EXPECT_EQ(ReadBytes(File("in.map")), kHlMap) << "the input survives being named as the output";
}

// Builds an input path of exactly MAX_PATH - 1 characters. With a folder path of d characters
// including its trailing separator, the name gets 255 - d letters plus ".map", for d + 255 - d + 4
// = 259. The box then holds 8 more characters, which GetDlgItemTextA drops, so the run still finds
// the file.
TEST_F(MainDialogTest, OnlyTheFirst259CharactersOfAPathReachTheRun) {
    std::string input = File("");
    input += std::string(MAX_PATH - 1 - input.size() - 4, 'n') + ".map";
    ASSERT_EQ(input.size(), 259u);
    WriteBytes(input, kHlMap);
    ASSERT_EQ(ConvertHlToQ3(input.c_str(), File("want.map").c_str(), {}, nullptr), CONVERT_OK);

    SetPaths(input + "-ignored", File("out.map"));
    Click(IDC_CONVERT);

    ExpectResultBox(CONVERT_OK);
    EXPECT_EQ(ReadBytes(File("out.map")), ReadBytes(File("want.map")));
}

// Each picker is opened twice, cancelled first and then confirmed, to show that only a confirmed
// choice changes its own box and never the other one.
TEST_F(MainDialogTest, FileDialogsFillTheirBoxOnlyWhenConfirmed) {
    WriteBytes(File("existing.map"), "old");
    const struct {
        int button;
        int box;
        const char* title;
        std::string answer;
        std::string path;
    } cases[] = {
        // The Open dialog takes a file that does not exist; the name resolves against C:\.
        {IDC_INPUT, IDC_INPUT_PATH, "Open the map file you wish to convert...", "korvale-new.map",
         "C:\\korvale-new.map"},
        // The Save dialog takes an existing file without asking.
        {IDC_OUTPUT, IDC_OUTPUT_PATH, "Enter the path and filename of the output file", File("existing.map"),
         File("existing.map")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetPaths("before", "before");
        for (const std::string& answer : {std::string(), c.answer}) {
            g_boxes.clear();
            g_fileAnswers = {answer};
            Click(c.button);

            ASSERT_EQ(g_boxes.size(), 1u) << Captions();
            const Box& box = g_boxes[0];
            EXPECT_TRUE(box.fileDialog);
            EXPECT_EQ(box.caption, c.title);
            // Both dialogs start in the folder given as lpstrInitialDir, with the first filter,
            // "Map Files", selected and no file name.
            EXPECT_EQ(box.folder, "C:\\");
            EXPECT_EQ(box.fileName, "");
            EXPECT_EQ(box.filter, "Map Files");
            EXPECT_EQ(ItemText(dialog_, c.box), answer.empty() ? "before" : c.path);
        }
        EXPECT_EQ(ItemText(dialog_, c.box == IDC_INPUT_PATH ? IDC_OUTPUT_PATH : IDC_INPUT_PATH), "before");
    }
    EXPECT_EQ(ReadBytes(File("existing.map")), "old") << "picking a file does not touch it";
}

// Splits the About text at line ends and checks its layout: eleven lines, the blank ones, and the
// three contact lines by their prefixes.
TEST_F(MainDialogTest, AboutShowsElevenLinesAndTheProgramIcon) {
    Click(IDC_ABOUT);

    ASSERT_EQ(g_boxes.size(), 1u) << Captions();
    const Box& box = g_boxes[0];
    EXPECT_EQ(box.caption, "About");
    EXPECT_EQ(box.icon, LoadIconA(g_hInstance, MAKEINTRESOURCEA(IDI_MAIN)));
    EXPECT_NE(box.icon, nullptr);

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = box.text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(box.text.substr(start, end - start));
    // start reaches the end only when the text's last character is a line end.
    EXPECT_EQ(start, box.text.size()) << "the last line ends with a line end";
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Korvale");
    EXPECT_EQ(lines[3], "converts to and from wc 3.3 .MAP exports and quake3 .map format");
    for (int empty : {1, 2, 4, 7})
        EXPECT_EQ(lines[empty], "") << "line " << empty + 1;
    for (int filled : {5, 6, 8, 9, 10}) {
        std::string line = lines[filled];
        for (char& c : line)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(line.find("korvale"), std::string::npos) << "names the program: " << lines[filled];
    }
    EXPECT_EQ(lines[8].rfind("Web: ", 0), 0u);
    EXPECT_EQ(lines[9].rfind("E-Mail: ", 0), 0u);
    EXPECT_EQ(lines[10].rfind("IRC: ", 0), 0u);
}

// Keys are posted and then pumped, as they would arrive from the keyboard. With both paths empty,
// Enter runs Convert and yields the no-input box, while Escape's IDCANCEL goes unhandled and the
// window stays.
TEST_F(MainDialogTest, EnterRunsConvertAndEscapeDoesNothing) {
    const struct {
        const char* name;
        int focus;
        UINT key;
        std::size_t boxes;
    } cases[] = {
        {"Enter in the input path box", IDC_INPUT_PATH, VK_RETURN, 1},
        {"Enter on Convert", IDC_CONVERT, VK_RETURN, 1},
        {"Escape", IDC_INPUT_PATH, VK_ESCAPE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_boxes.clear();
        HWND focus = GetDlgItem(dialog_, c.focus);
        SetFocus(focus);
        ASSERT_EQ(GetFocus(), focus);
        PostMessageA(focus, WM_KEYDOWN, c.key, 1);
        PostMessageA(focus, WM_KEYUP, c.key, 0xC0000001);
        Pump();

        EXPECT_TRUE(IsWindow(dialog_));
        if (c.boxes)
            ExpectResultBox(CONVERT_NO_INPUT);
        else
            EXPECT_TRUE(g_boxes.empty()) << Captions();
    }
    MSG quit;
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// WM_CLOSE is sent, so the dialog is gone and WM_QUIT is waiting in this thread's queue when the
// call returns.
TEST_F(MainDialogTest, CloseDestroysTheDialogAndQuitsWithZero) {
    SendMessageA(dialog_, WM_CLOSE, 0, 0);

    EXPECT_FALSE(IsWindow(dialog_));
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

// The fixture's dialog is destroyed first, so the only window with the main caption is the one
// WinMain shows; the hook closes that window when it is activated, which lets WinMain return.
TEST_F(MainDialogTest, WinMainShowsTheDialogAndReturnsTheQuitCode) {
    DestroyWindow(dialog_);
    // Cleared so that the check on g_hInstance below shows WinMain setting it.
    g_hInstance = nullptr;
    g_closeMainDialog = true;

    int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);

    EXPECT_FALSE(g_closeMainDialog) << "the dialog was never shown";
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(g_hInstance, GetModuleHandleA(nullptr));
    EXPECT_TRUE(g_boxes.empty()) << Captions();
}

} // namespace
