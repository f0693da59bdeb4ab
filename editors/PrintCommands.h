// The print commands of an editor window: 印刷 and 印刷設定 of the three editors, the print job's
// hold on the other windows, and the preview's tool bar (前ページ, 次ページ, its zoom box, the
// print-range switch, 閉じる) with Esc closing it.
#pragma once

namespace qv {

class TEditorWindow;

void InstallPrinting(TEditorWindow& window);

}  // namespace qv
