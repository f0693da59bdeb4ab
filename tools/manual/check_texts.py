#!/usr/bin/env python3
"""Checks the manual's hand-written texts in tools/manual/text/ before the writer reads them.

For every help context 1-65 of the page table (and the pages the table still lacks, below) and for
first-start.md: the file exists, its first line is "# " and the page's title, the five sections
are there in order, the inline marks are only {{NN}} and **...**, each {{NN}} names a page of the
table, and the file names the buttons listed here for its window(s). The buttons are a hand-kept
list read from the forms' code; the manual's own test reads them from the windows themselves.

Usage: python3 tools/manual/check_texts.py   (exit status 1 when something is wrong)
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
PAGES = {int(c): t for c, t in re.findall(r'\{(\d+), "([^"]+)"\}', (HERE / "ManualPages.h").read_text(encoding="utf-8"))}
# Contexts that windows declare and the page table may not hold yet: the titles their windows show.
for context, title in {26: "出力項目の設定", 54: "データ照会 - サブ", 55: "データ照会 - メモ", 56: "データ照会 - 保護メモ"}.items():
    PAGES.setdefault(context, title)
SECTIONS = ["目的", "開き方", "項目", "操作の手順", "メッセージ"]

BUTTONS = {
    '001.md': ['OK', 'キャンセル'],
    '002.md': ['設定', 'キャンセル', '更新', '電話帳データのインストール', '参照'],
    '003.md': ['更新', 'インストール', 'アンインストール', '閉じる', 'OK', 'キャンセル'],
    '005.md': ['設定', 'キャンセル'],
    '006.md': ['設定', 'キャンセル'],
    '007.md': ['設定', 'キャンセル', '色の変更', '色の初期化'],
    '008.md': ['設定', 'キャンセル'],
    '009.md': ['設定', 'キャンセル', 'アップデートの確認'],
    '010.md': ['設定', 'キャンセル'],
    '012.md': ['モード移行', 'キャンセル'],
    '017.md': ['件数確認', 'ファイル出力', '検索', '前頁', '次頁', '中断', '閉じる', '照会', '選択出力', '項目設定', '名称一覧', '対象除外選択'],
    '021.md': ['登録', '変更', '削除', '編集画面を表示', '決定', 'キャンセル'],
    '022.md': ['追加', '削除', 'すべて追加', 'すべて削除', '項目の作成', '設定', 'キャンセル'],
    '023.md': ['登録', '削除', '閉じる'],
    '026.md': ['最上段', '上', '下', '最下段', 'すべて出力', '並びを戻す', 'OK', 'キャンセル'],
    '027.md': ['件数確認', '検索', '前頁', '次頁', '中断', '閉じる', '照会', '選択出力', '項目設定'],
    '032.md': ['最上段', '上', '下', '最下段', 'すべて出力', '並びを戻す', 'OK', 'キャンセル'],
    '034.md': ['検索', '決定', 'キャンセル', '戻る'],
    '036.md': ['検索', '決定', 'キャンセル'],
    '037.md': ['検索', '決定', 'キャンセル'],
    '038.md': ['名称検索', 'ｶﾃｺﾞﾘ検索', '番号検索', '照会', '削除', '絞り込み', '印刷', '終了', 'グループ名の設定', '表示方向： 昇順', '表示方向： 降順'],
    '040.md': ['削除', '名前の変更', '上に移動', '下に移動', 'OK', 'キャンセル'],
    '042.md': ['最上段', '上', '下', '最下段', 'すべて表示', '表示を戻す', '並びを戻す', 'OK', 'キャンセル'],
    '043.md': ['OK', 'キャンセル'],
    '044.md': ['OK', 'キャンセル'],
    '045.md': ['検索の解除', '検索', 'キャンセル'],
    '046.md': ['高度な設定方法に切り替える', '絞り込みの解除', '絞り込む', 'キャンセル'],
    '047.md': ['表示', '保存', '削除', '追加', '変更', 'クリア', '通常の設定方法に戻す', '絞り込みの解除', '絞り込む', 'キャンセル'],
    '049.md': ['重複データ表示の解除', '表示', 'キャンセル'],
    '052.md': ['≪', '＜', '＞', '≫', '新規登録', '項目コピー', '設定', '登録', '変更', '削除', '閉じる', '編集', '電話検索', '取得', '郵便番号検索', '住所検索', '個人', '会社', '地図', 'QR地図', '経路', 'Web検索'],
    '053.md': ['閉じる', '検索'],
    '054.md': ['≪', '＜', '＞', '≫', '新規登録', '項目コピー', '設定', '登録', '変更', '削除', '閉じる', '取得', '開く', 'メール', '印刷', '本人の宛名を印刷', '敬称編集', '除外'],
    '055.md': ['≪', '＜', '＞', '≫', '新規登録', '項目コピー', '設定', '登録', '変更', '削除', '閉じる', '編集'],
    '056.md': ['≪', '＜', '＞', '≫', '新規登録', '項目コピー', '設定', '登録', '変更', '削除', '閉じる'],
    '057.md': ['≪', '＜', '＞', '≫', '新規登録', '項目コピー', '設定', '登録', '変更', '削除', '閉じる', '登録', '解除', '開く', '色の設定', 'URL取り込み', 'キャンセル'],
    '058.md': ['追加', '変更', '削除', '上', '下', 'OK', 'キャンセル'],
    '060.md': ['範囲選択', 'コピー', '印刷', '閉じる', '最上段', '上', '下', '最下段', 'すべてコピー', '並びを戻す', 'OK', 'キャンセル'],
    '061.md': ['駅選択', '地図', '探索条件設定', '起動', 'キャンセル', 'OK'],
    '063.md': ['コピー', 'キャンセル'],
    '065.md': ['色の変更', '開始', 'キャンセル'],
}

def check(name, context, text):
    faults = []
    lines = text.split("\n")
    if context is not None and lines[0] != "# " + PAGES[context]:
        faults.append(f"title {lines[0]!r}, the page table says {PAGES[context]!r}")
    if not lines[0].startswith("# "):
        faults.append("no title line")
    if [l[3:] for l in lines if l.startswith("## ")] != SECTIONS:
        faults.append("the sections are not " + ", ".join(SECTIONS))
    section = None
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            section = line[3:]
            continue
        if line.startswith("### ") and section in ("目的", "開き方"):
            faults.append(f"line {number}: a subheading in {section}")
        if section == "開き方" and line and not line.startswith("- "):
            faults.append(f"line {number}: not a bullet")
        for ref in re.findall(r"\{\{(\d+)\}\}", line):
            if int(ref) not in PAGES:
                faults.append(f"line {number}: {{{{{ref}}}}} is no page")
        if re.search(r"\{\{(?!\d+\}\})", line) or line.count("**") % 2 or "`" in line or "](" in line:
            faults.append(f"line {number}: a mark the writer does not read")
        if line != line.rstrip():
            faults.append(f"line {number}: trailing blanks")
    for button in BUTTONS.get(name, []):
        if button not in text:
            faults.append(f"button {button!r} is not named")
    return faults


def main():
    files = {f"{c:03d}.md": c for c in sorted(PAGES) if 1 <= c <= 65}
    files["first-start.md"] = None
    bad = 0
    for name, context in files.items():
        path = HERE / "text" / name
        if not path.exists():
            print(f"{name}: missing")
            bad += 1
            continue
        for fault in check(name, context, path.read_text(encoding="utf-8")):
            print(f"{name}: {fault}")
            bad += 1
    print(f"{len(files)} files, {bad} faults")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
