/*
 * Builds the texts of the version box and shows them: program version, operating system, memory
 * and two links. The formatting functions take plain values and return UTF-8 strings, so they work
 * without the dialog. The constructor reads the system's name once and creates the widgets, then
 * calls UpdateMemory and starts a timer that repeats the call each second. One LinkClick object
 * filters the events of both link labels and passes the address stored on the label to OpenLink.
 */
#include "app/help/VerInfo.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubSystem.h"
#include "app/shared/AppSubText.h"
#include "platform/ProcessLauncher.h"
#include "app/widgets/ProgramIcon.h"
#include "platform/QtText.h"

namespace qv {

namespace {

// Text past 255 bytes is cut off, as snprintf ends what it writes within the buffer. The arguments
// go through C varargs, so a std::string must be passed as c_str() and each type must fit its
// conversion.
std::string Format(const char* format, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Takes every byte up to the space, control characters included, off both ends. The cast to
// unsigned keeps bytes from 0x80 up, as in Japanese text, from counting as negative and being
// trimmed. A string of blanks comes back empty.
std::string TrimBlanksAscii(std::string s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
    return s.substr(i);
}

// Whole number with thousands separators ("%.0n").
std::string Grouped(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits is left: 1234567 gets one before i = 1
        // and i = 4, giving 1,234,567. The test i > 0 keeps 123456 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

struct NtName {
    std::uint32_t major, minor;
    const char* workstation;
    const char* server;  // nullptr: the same name for both
};

// Looked up by exact major and minor. Versions 3, 4, 5.1 and 10 are absent because NtNameOf
// settles them before it comes to this table.
constexpr NtName kNtNames[] = {
    {5, 0, "Windows 2000", nullptr},
    {5, 2, "Windows XP", "Windows Server 2003 or 2003 R2"},
    {6, 0, "Windows Vista", "Windows Server 2008"},
    {6, 1, "Windows 7", "Windows Server 2008 R2"},
    {6, 2, "Windows 8", "Windows Server 2012"},
    {6, 3, "Windows 8.1", "Windows Server 2012 R2"},
};

// Goes from special cases to the table, then to a general name for a version 6 whose minor is not
// listed, such as 6.4. Any other unlisted version gives an empty name, and the label then holds
// little but the numbers. Product type 1 is a workstation; other values take the server name where
// there is one.
std::string NtNameOf(const TWinOsRecord& os) {
    const bool workstation = os.productType == 1;
    if (os.major == 3) return "Windows NT 3.51";
    if (os.major == 4) return "Windows NT 4.0";
    if (os.major == 5 && os.minor == 1)
        return os.personalSuite ? "Windows XP Home Edition" : "Windows XP Professional";
    if (os.major == 10) return workstation ? "Windows 10" : "Windows Server";
    // The condition groups as (workstation || !n.server), so a server of version 5.0, which has no
    // name of its own, is still called Windows 2000.
    for (const NtName& n : kNtNames)
        if (n.major == os.major && n.minor == os.minor) return workstation || !n.server ? n.workstation : n.server;
    if (os.major == 6) return "Windows NT 6.x (unknown)";
    return {};
}

// The minor version picks the product and the exact build its release: minor 0 with build 1213
// gives "Windows 95 OSR 2.1". An unlisted build leaves the plain name, an unlisted minor an empty
// one.
std::string NineXNameOf(const TWinOsRecord& os, std::uint32_t build) {
    if (os.minor == 0) {
        std::string name = "Windows 95";
        if (build == 1111) name += " OSR 2";
        else if (build == 1212 || build == 1213) name += " OSR 2.1";
        else if (build == 1214) name += " OSR 2.5";
        return name;
    }
    if (os.minor == 10) return build == 2222 ? "Windows 98 SE" : "Windows 98";
    if (os.minor == 90) return "Windows Me";
    return {};
}

}  // namespace

// A third part of 0 is left out: 2, 5, 0 gives (2.5) and 2, 5, 1 gives (2.5.1). The fourth part is
// accepted but not shown.
std::string FormatAppVersion(int major, int minor, int third, int) {
    return third != 0 ? Format("(%d.%d.%d)", major, minor, third) : Format("(%d.%d)", major, minor);
}

std::string WindowsOsLabel(const TWinOsRecord& os) {
    const std::string servicePack = TrimBlanksAscii(os.servicePack);
    switch (os.platform) {
        case 0:
            return Format("Win32s on Windows3.1 [%u.%.2u.%u]", os.major, os.minor, os.buildField);
        case 1: {
            // On this platform the build field packs three numbers: the build in the low 16 bits,
            // the major and minor version in the two bytes above. 0x040A08AE splits into 4, 10 and
            // 2222, shown as 4.10.2222.
            const std::uint32_t build = os.buildField & 0xFFFF;
            const std::uint32_t high = os.buildField >> 16;
            return Format("%s  [%u.%.2u.%u%s]", NineXNameOf(os, build).c_str(), high >> 8, high & 0xFF, build,
                          servicePack.c_str());
        }
        default: {
            // Every platform value but 0 and 1 is treated as NT. The edition is asked for only
            // with versions 6 and 10, and an empty answer adds nothing, not even the space before
            // it.
            std::string name = NtNameOf(os);
            if (os.major == 6 || os.major == 10) {
                OsVersionInfo v;
                v.major = os.major;
                v.minor = os.minor;
                v.platform = kPlatformNt;
                const std::string edition = GetOsEditionName(v, os.editionType);
                if (!edition.empty()) name += " " + edition;
            }
            // The minor version has at least two digits, so 6.1 with build 7601 reads 6.01.7601.
            // The space after the build is there even when the service pack is empty.
            return Format("%s  [%u.%.2u.%u %s]", name.c_str(), os.major, os.minor, os.buildField, servicePack.c_str());
        }
    }
}

// Takes the name from the PRETTY_NAME line of an os-release text. If there are several such lines
// the last one with a value wins; with none, or with an empty text, the name stays "Linux".
std::string LinuxOsLabel(const std::string& osReleaseText, const std::string& kernelRelease) {
    std::string name = "Linux";
    std::istringstream lines(osReleaseText);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        // 12 is the length of "PRETTY_NAME=". Quotes come off only as a matching pair, and the
        // size test keeps a lone quote mark from being taken for both ends.
        std::string value = line.substr(12);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (!value.empty()) name = value;
    }
    return name + "  [" + kernelRelease + "]";
}

std::string FormatMemoryText(std::uint64_t availableBytes, std::uint64_t totalBytes) {
    // Dividing in long double keeps the fraction for the rounding, where an integer division would
    // drop it. 2097152 bytes become 2048 and are shown as 2,048.
    const auto kb = [](std::uint64_t bytes) { return static_cast<std::uint64_t>(RoundHalfAway(bytes / 1024.0L)); };
    return "利用可能なメモリ:  " + Grouped(kb(availableBytes)) + " / " + Grouped(kb(totalBytes)) + " (KB)";
}

std::string FormatMemoryPercent(std::uint64_t availableBytes, std::uint64_t totalBytes) {
    // A total of 0 gives 0.0 instead of a division by zero. 3 GB available of 8 GB gives 37.5,
    // shown as [37.5 %].
    const double percent = totalBytes ? 100.0 * static_cast<double>(availableBytes) / static_cast<double>(totalBytes) : 0.0;
    return Format("[%.1f %%]", percent);
}

// Tries the desktop's own way first and xdg-open after it. True from the second way means only
// that the program started, not that a page opened.
bool OpenLink(const std::string& url) {
    ProcessLauncher& launcher = ProcessLauncher::Current();
    if (launcher.OpenWithDesktop(url)) return true;
    return launcher.Run("xdg-open", {url}).started;
}

// ----- The dialog ----------------------------------------------------------------------------------

namespace {

QLabel* LinkLabel(const QString& text, const char* url, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // The links' blue, as it reads on the window's colour (a lighter blue on a dark palette).
    const QColor blue = ReadableColour(QColor(0, 0, 255), parent->palette().color(QPalette::Window));
    // A dotted frame round the link that has the focus (none round the others, in the same room).
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; text-decoration: underline; border: 1px solid transparent; }"
                                        " QLabel:focus { border: 1px dotted %1; }")
                             .arg(blue.name()));
    label->setCursor(Qt::PointingHandCursor);
    // LinkClick reads the address back from this property, so the name must be the same in both
    // places.
    label->setProperty("url", QString::fromLatin1(url));
    // Reached by Tab and opened with Space or Enter, as a button is; a screen reader says the link
    // by its text and where it goes.
    label->setFocusPolicy(Qt::StrongFocus);
    label->setAccessibleName(text);
    label->setAccessibleDescription(QString::fromLatin1(url));
    return label;
}

// Makes a plain label act as a link; it keeps no state, so one object can serve several labels. A
// label given to it needs the "url" property that LinkLabel sets.
class LinkClick : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        bool open = event->type() == QEvent::MouseButtonRelease;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Space and both Enter keys open the link; other keys, Tab among them, pass on to the
            // label so that the focus can move.
            open = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        if (!open) return false;
        OpenLink(watched->property("url").toString().toStdString());
        // The event ends here. Passed on, Enter would reach the dialog and press its default
        // button, OK, closing the box.
        return true;
    }
};

// A file that cannot be opened gives an empty string, which LinuxOsLabel turns into the name
// "Linux".
std::string ReadText(const char* path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TVersionInfo::TVersionInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VersionInfo"));
    setWindowTitle(QString::fromUtf8("バージョン情報"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", kHelpContext);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    lblTitle = new QLabel(FromCp932(kProductTitle), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblAppVersion = new QLabel(QString::fromStdString(FormatAppVersion(QV_VERSION_MAJOR, QV_VERSION_MINOR,
                                                                       QV_VERSION_PATCH, QV_VERSION_TWEAK)),
                               this);
    lblAppVersion->setObjectName(QStringLiteral("lblAppVersion"));
    for (QLabel* l : {lblTitle, lblAppVersion}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    auto* notice = new QLabel(QString::fromUtf8("Copyright (C) Kessa Co., Ltd. All rights reserved."), this);
    // Zeroed first, so that release is an empty string and not stray bytes if uname fails.
    utsname uts{};
    ::uname(&uts);
    lblOSVersion = new QLabel(QString::fromStdString(LinuxOsLabel(ReadText("/etc/os-release"), uts.release)), this);
    lblOSVersion->setObjectName(QStringLiteral("lblOSVersion"));
    lblMemoryAvailable = new QLabel(this);
    lblMemoryAvailable->setObjectName(QStringLiteral("lblMemoryAvailable"));
    lblMemoryAvailablePer = new QLabel(this);
    lblMemoryAvailablePer->setObjectName(QStringLiteral("lblMemoryAvailablePer"));
    pgbarMemoryAvailable = new QProgressBar(this);
    pgbarMemoryAvailable->setObjectName(QStringLiteral("pgbarMemoryAvailable"));
    // The percentage has its own label, lblMemoryAvailablePer, next to the memory text.
    pgbarMemoryAvailable->setTextVisible(false);
    lblURL = LinkLabel(QStringLiteral("Kessa"), kMakerUrl, "lblURL", this);
    lblURLApp = LinkLabel(QString::fromUtf8("製品の紹介ページ"), kProductUrl, "lblURLApp", this);
    auto* clicks = new LinkClick(this);
    lblURL->installEventFilter(clicks);
    lblURLApp->installEventFilter(clicks);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TVersionInfo::accept);
    // The box opens on OK, so that the Enter that closes it never opens a link (the links come
    // first by place, and take Enter themselves once reached).
    btnOK->setFocus();

    auto* head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(lblTitle);
    titleRow->addWidget(lblAppVersion);
    titleRow->addStretch();
    titles->addLayout(titleRow);
    titles->addWidget(notice);
    head->addLayout(titles, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(lblOSVersion);
    auto* memory = new QHBoxLayout;
    memory->addWidget(lblMemoryAvailable, 1);
    memory->addWidget(lblMemoryAvailablePer);
    layout->addLayout(memory);
    layout->addWidget(pgbarMemoryAvailable);
    auto* links = new QHBoxLayout;
    links->addWidget(lblURL);
    links->addWidget(lblURLApp);
    links->addStretch();
    links->addWidget(btnOK);
    layout->addLayout(links);

    // Must come after the memory labels and the bar are created, since it writes to them. Calling
    // it here fills them before the box is shown; the timer's first tick comes a second later.
    UpdateMemory();
    tmrMemory = new QTimer(this);
    tmrMemory->setInterval(1000);
    connect(tmrMemory, &QTimer::timeout, this, &TVersionInfo::UpdateMemory);
    tmrMemory->start();
}

// Centres the box at each showing, on the part of the primary screen that panels leave free.
void TVersionInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Reads the total from sysinfo and the available amount from /proc/meminfo, with sysinfo's free
// memory as the fallback when there is no MemAvailable line. If sysinfo fails, the labels and the
// bar keep what they last showed.
void TVersionInfo::UpdateMemory() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return;
    // sysinfo counts memory in blocks of mem_unit bytes; a unit of 0 is taken as 1, so that the
    // products below do not become 0.
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    const std::uint64_t total = static_cast<std::uint64_t>(info.totalram) * unit;
    // MemAvailable counts the page cache the system would give back, as a user means "free".
    std::uint64_t available = static_cast<std::uint64_t>(info.freeram) * unit;
    std::ifstream meminfo("/proc/meminfo");
    for (std::string key; meminfo >> key;) {
        std::uint64_t kb = 0;
        meminfo >> kb;
        if (key == "MemAvailable:") {
            // The file gives kilobytes, while the functions called below take bytes.
            available = kb * 1024;
            break;
        }
        // Skips the rest of the line, the "kB" after the number. Left in place, it would be read
        // as the next key, the number after it would fail to parse and the loop would end before
        // MemAvailable.
        meminfo.ignore(64, '\n');
    }
    lblMemoryAvailable->setText(QString::fromStdString(FormatMemoryText(available, total)));
    lblMemoryAvailablePer->setText(QString::fromStdString(FormatMemoryPercent(available, total)));
    // The bar takes int values. A count of bytes would overflow from 2 GB on; in KB an int reaches
    // to just under 2 TB.
    const auto totalKb = static_cast<int>(RoundHalfAway(total / 1024.0));
    // The range has to be set before the value, because QProgressBar ignores a value outside its
    // current range, which is 0 to 100 at first.
    pgbarMemoryAvailable->setRange(0, totalKb);
    pgbarMemoryAvailable->setValue(static_cast<int>(RoundHalfAway(available / 1024.0)));
}

}  // namespace qv
