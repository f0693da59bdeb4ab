// Writes the manual Quvarn215.pdf: the cover, the contents, and one page per help context (see
// ManualPages.h). Run offscreen at build time; the Japanese text is set in IPA Gothic, which the
// PDF embeds. Usage: WriteManual OUTPUT.pdf
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <map>

#include "tools/manual/ManualPages.h"

namespace {

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())); }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: WriteManual OUTPUT.pdf\n");
        return 2;
    }
    QPdfWriter pdf(QString::fromLocal8Bit(argv[1]));
    pdf.setTitle(U(qv::manual::kManualTitle));
    pdf.setCreator(QStringLiteral("Quvarn215"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    QPainter p(&pdf);
    if (!p.isActive()) {
        std::fprintf(stderr, "WriteManual: cannot write %s\n", argv[1]);
        return 1;
    }
    QFont heading(QStringLiteral("IPAGothic"));
    heading.setPointSize(20);
    QFont body(QStringLiteral("IPAGothic"));
    body.setPointSize(11);
    const QRect page = p.viewport().adjusted(250, 250, -250, -250);

    std::map<int, std::string_view> titles;
    int last = 0;
    for (const auto& h : qv::manual::kHelpPages) {
        titles[h.context] = h.title;
        last = std::max(last, h.context);
    }
    const int pages = last + qv::manual::kPageOffset + 1;
    for (int index = 0; index < pages; ++index) {
        if (index > 0) pdf.newPage();
        p.setFont(heading);
        if (index == 0) {
            p.drawText(page, Qt::AlignCenter | Qt::TextWordWrap, U(qv::manual::kManualTitle));
            continue;
        }
        if (index < qv::manual::kPageOffset) {
            p.drawText(page, Qt::AlignTop | Qt::AlignLeft, QString::fromUtf8("目次"));
            p.setFont(body);
            QString lines;
            // In page order, whatever the order of the table.
            for (const auto& [context, title] : titles)
                if ((index == 1) == (context <= last / 2))
                    lines += QStringLiteral("%1  ……  %2\n").arg(U(title)).arg(context + qv::manual::kPageOffset + 1);
            p.drawText(page.adjusted(0, 200, 0, 0), Qt::AlignTop | Qt::AlignLeft, lines);
            continue;
        }
        const int context = index - qv::manual::kPageOffset;
        const auto it = titles.find(context);
        p.drawText(page, Qt::AlignTop | Qt::AlignLeft, it != titles.end() ? U(it->second) : U(qv::manual::kManualTitle));
        p.setFont(body);
        p.drawText(page, Qt::AlignBottom | Qt::AlignHCenter, QString::number(index + 1));
    }
    return p.end() ? 0 : 1;
}
