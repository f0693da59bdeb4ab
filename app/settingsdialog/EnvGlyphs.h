// The settings dialog's pictures, drawn by the program itself (DrawnIcon.h) so that they are sharp
// at every scale: one for each page of its page tree, and the update check's.
#pragma once

#include <QIcon>

namespace qv {

// The picture of the page tree's node for page (基本設定 0 ... マイナンバー 6); a null icon for
// any other page.
QIcon EnvPageGlyph(int page);

// アップデートの確認: a globe with an arrow coming down from it.
QIcon UpdateCheckGlyph();

}  // namespace qv
