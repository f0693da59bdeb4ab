/*
 * Judges a number by its length and check digit, and draws the small card for the kind found. The
 * picture value of the returned status is what the drawing function takes; neither function keeps
 * state.
 */
#include "app/widgets/MyNumberView.h"

#include <QPainter>
#include <QPixmap>

#include "app/shared/AppSubText.h"

namespace qv {

MyNumberStatus MyNumberStatusOf(std::string_view digits) {
    MyNumberStatus status;
    if (digits.empty()) return status;
    status.countText = std::to_string(digits.size()) + "桁";
    // Twelve digits with a wrong check digit also fail the next test, on length, and so end as
    // invalid with the text "12桁" and no picture.
    if (digits.size() == 12 && CheckMyNumberDigit(digits, kIndividualNumber) == kNumberValid)
        status.picture = MyNumberPicture::Individual;
    else if (digits.size() == 13 && CheckMyNumberDigit(digits, kCorporateNumber) == kNumberValid)
        status.picture = MyNumberPicture::Corporate;
    else
        status.valid = false;
    return status;
}

QPixmap MyNumberPixmap(MyNumberPicture picture) {
    if (picture == MyNumberPicture::None) return {};
    const bool individual = picture == MyNumberPicture::Individual;
    const QColor colour = individual ? QColor(0x2E, 0x7D, 0x32) : QColor(0x15, 0x65, 0xC0);
    QPixmap card(40, 22);
    card.fill(Qt::transparent);
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(140));
    p.setBrush(colour);
    // The half-pixel inset puts the outline on pixel centres: it runs from 0.5 to 39.5 across the
    // 40 pixel card.
    p.drawRoundedRect(QRectF(0.5, 0.5, 39, 21), 4, 4);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.drawText(card.rect(), Qt::AlignCenter, QString::fromUtf8(individual ? "個人" : "法人"));
    return card;
}

}  // namespace qv
