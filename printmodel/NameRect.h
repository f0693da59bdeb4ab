// The addressee's or the sender's name: a personal name with even character spacing, family and
// given names lined up across up to five joint names, each with its honorific and small note.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "printmodel/MetaRect.h"

namespace qv {

// One entry of joints_. The principal name is not among them: it lives in name_, honor_ and note_,
// so a count of 2 means the principal name and two joint ones.
struct TJointName {
    std::u16string Name, Honor, Note;
};

// Name types.
enum : std::uint8_t { kNamePrivate = 1, kNameCompany = 2 };
// Alignments of a given name shorter than the longest one.
enum : std::uint8_t { kAlignSpread = 0, kAlignStart = 1, kAlignEnd = 2, kAlignCentre = 3 };

// One object carries the fields of both forms, personal and company, and has a renderer for
// either. The texts and options are private and change through setters, while SenderFlag,
// InSenderBlock, ShowHonor and SizeStep are plain public fields.
class TNameRect : public TMetaRect {
public:
    TNameRect() { SetBaseFontHeight(-40); }

    // The kind is worked out at the call, not stored, so writing SenderFlag changes it at once.
    // Values other than 1 give dkName.
    std::uint8_t GetKind() const override { return SenderFlag == 1 ? dkSenderName : dkName; }
    std::string KindName() const override { return "氏名枠"; }
    void Assign(const TDrawRect& source) override;
    void Render(TCanvas& canvas, TPoint size) override;
    void ClearContents() override;
    void RecalcFontHeight() override;

    std::uint8_t NameType() const { return nameType_; }
    void SetPrivCorp(std::uint8_t type);
    const std::u16string& Name() const { return name_; }
    void SetName(const std::u16string& name);
    const std::u16string& Honor() const { return honor_; }
    void SetHonor(const std::u16string& honor);
    const std::u16string& Note() const { return note_; }
    void SetNote(const std::u16string& note);

    int GetJointCount() const { return int(joints_.size()); }
    void SetJointCount(int count);
    // Returned by value, unlike Name(), so the result outlives a later change of joints_.
    std::u16string GetJointName(int index) const;
    void SetJointName(int index, const std::u16string& name);
    std::u16string GetJointHonor(int index) const;
    void SetJointHonor(int index, const std::u16string& honor);
    void SetJointNote(int index, const std::u16string& note);

    std::uint8_t NameAlign() const { return nameAlign_; }
    void SetNameAlign(std::uint8_t align);
    std::uint8_t IgnoreName() const { return ignoreName_; }
    void SetIgnoreName(std::uint8_t value);
    const std::u16string& CorpName() const { return corpName_; }
    void SetCorpName(const std::u16string& name);
    // Valid indexes are 0 to 2. Anything else, a negative one included, makes at() throw
    // std::out_of_range.
    std::u16string GetCorpItem(int index) const { return corpItems_.at(index); }
    void SetCorpItem(int index, const std::u16string& item);
    // The post has no member of its own but shares the third company item, so SetCorpItem(2, ...)
    // overwrites it.
    void SetPost(const std::u16string& post) { SetCorpItem(2, post); }
    double CorpRatio() const { return corpRatio_; }
    void SetCorpRatio(double ratio);
    double DptmntRatio() const { return dptmntRatio_; }
    void SetDptmntRatio(double ratio);
    double PostRatio() const { return postRatio_; }
    void SetPostRatio(double ratio);
    std::uint8_t CharSpace() const { return charSpace_; }
    void SetCharSpace(std::uint8_t value);
    std::uint8_t CorpBreak() const { return corpBreak_; }
    void SetCorpBreak(std::uint8_t value);

    // Assigning to this field or the three below calls no Invalidate(), unlike an option set
    // through Change.
    std::uint8_t SenderFlag = 0;
    std::uint8_t InSenderBlock = 0;
    std::uint8_t ShowHonor = 1;
    int SizeStep = 3;

protected:
    void ReadFields(StreamReader& reader) override;
    void WriteFields(StreamWriter& writer) const override;

private:
    // Sets an option; the picture is drawn again only when it really changes.
    template <class T>
    void Change(T& member, const T& value) {
        // The comparison has to come before the assignment, after which both sides would be equal.
        // Invalidate() therefore runs while the member still holds its old value.
        if (member != value) Invalidate();
        member = value;
    }
    // The size is cast to int to keep the comparison signed. With no joint names, index 0 is
    // refused too.
    bool ValidJoint(int index) const { return index >= 0 && index < int(joints_.size()); }
    void RenderPersonal(TCanvas& canvas, TPoint size);
    void RenderCompany(TCanvas& canvas, TPoint size);

    // Starts at 0, which is neither kNamePrivate nor kNameCompany.
    std::uint8_t nameType_ = 0;
    std::u16string name_, honor_, note_;
    std::vector<TJointName> joints_;
    std::uint8_t nameAlign_ = 0;
    std::uint8_t ignoreName_ = 0;
    std::u16string corpName_;
    std::array<std::u16string, 3> corpItems_;
    double corpRatio_ = 0.7, dptmntRatio_ = 0.6, postRatio_ = 0.5;
    std::uint8_t corpBreak_ = 0;
    std::uint8_t charSpace_ = 1;
};

}  // namespace qv
