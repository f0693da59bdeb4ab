/*
 * Moves a document's default objects between memory and one small file. Loading checks a
 * complemented signature, then lets the text, figure and sender objects read themselves from one
 * stream in that fixed order, and finally turns the text, and a design's sender, black. Saving
 * writes the same order under the current version. A sender read outside the design editor goes to
 * the caller, who must hand it back when saving or the rewritten file loses it.
 */
#include "editors/document/ObjectDefaults.h"

#include "app/shared/AppSubFont.h"
#include "editors/document/PrintDataFile.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

constexpr std::string_view kSignature = "Pelmir DefaultSetting";

AppFont BuiltInFont(AppFont font) {
    SetFontAttrs(&font, kShiftJisCharset, text::Sjis("ＭＳ Ｐゴシック"), 12, 0);
    return font;
}

void BuiltInSender(TSenderRect& sender) {
    sender.SetFont(BuiltInFont(sender.GetFont()));
    sender.ResetItemRect(-1);
}

template <class T>
void MakeBlack(T& object, const AppFont& current) {
    AppFont font = current;
    font.color = kBlack;
    object.SetFont(font);
}

}  // namespace

fs::path ObjectDefaultsFile() { return fs::path(G().gDataPath) / "DrRect.def"; }

void LoadObjectDefaults(PrintDocument& doc, const fs::path& file, std::unique_ptr<TSenderRect>& keptSender) {
    keptSender.reset();
    const bool design = doc.Kind() == EditorKind::Design;
    bool opened = true, senderRead = false;
    TStream in;
    try {
        in = TStream::FromFile(file);
    } catch (const LayoutStreamError&) {
        opened = false;
    }
    if (!opened) {
        doc.DefaultWord->SetFont(BuiltInFont(doc.DefaultWord->Font()));
    } else {
        std::string head(kSignature.size(), '\0');
        bool ours = in.Read(head.data(), head.size()) == head.size();
        // Each byte is stored inverted: 'P' is 0x50, so the file has to begin with 0xAF. The first
        // mismatch ends the loop.
        for (std::size_t i = 0; ours && i < head.size(); ++i) ours = char(~head[i]) == kSignature[i];
        // A foreign file reads nothing; the objects keep what their classes give them.
        senderRead = !ours;
        if (ours) {
            std::int32_t version = 0;
            try {
                StreamReader r(in, "DrRect.def");
                version = r.Int32("version");
                ScopedLayoutGlobals globals(version, gPaperScale);
                doc.DefaultWord->LoadFromStream(in);
                doc.DefaultFigure->LoadFromStream(in);
                if (in.Left() > 0) {
                    // Read into a temporary, so that a stream ending inside the sender throws
                    // before DefaultSender or keptSender is touched.
                    auto sender = std::make_unique<TSenderRect>();
                    sender->LoadFromStream(in);
                    if (design) {
                        doc.DefaultSender->Assign(*sender);
                        senderRead = true;
                    } else if (version == PrintFileVersion) {
                        // Saving stamps the current version on the whole file, so only a sender
                        // already stored in that version may be carried over.
                        keptSender = std::move(sender);
                    }
                }
            } catch (const LayoutStreamError&) {
                // What was read whole stays.
            }
        }
    }
    // A foreign file sets senderRead too, so this covers a missing file, a file without a sender
    // and one that broke off before the sender was whole.
    if (design && !senderRead) BuiltInSender(*doc.DefaultSender);
    MakeBlack(*doc.DefaultWord, doc.DefaultWord->Font());
    if (design) MakeBlack(*doc.DefaultSender, doc.DefaultSender->GetFont());
}

std::string ObjectDefaultsBytes(const PrintDocument& doc, const TSenderRect* keptSender) {
    TStream out;
    StreamWriter w(out);
    for (char c : kSignature) w.Byte(std::uint8_t(~c));
    w.Int32(PrintFileVersion);
    doc.DefaultWord->SaveToStream(out);
    doc.DefaultFigure->SaveToStream(out);
    // With a null keptSender the file ends after the figure, which the loader notices by Left()
    // being 0.
    const TSenderRect* sender = doc.Kind() == EditorKind::Design ? doc.DefaultSender.get() : keptSender;
    if (sender) sender->SaveToStream(out);
    return out.Bytes();
}

bool SaveObjectDefaults(const PrintDocument& doc, const fs::path& file, const TSenderRect* keptSender) {
    if (!doc.DefaultsChanged) return true;
    return ReplaceFileKeepingBackup(file, ObjectDefaultsBytes(doc, keptSender));
}

}  // namespace qv
