// The data-format and layout-detail record of every print layout: 108 bytes kept byte for byte
// (print-data files and undo items store it as it is), read and written through typed accessors.
// Bytes no accessor names (the reserved tail, what follows a short string's text) keep what they
// held.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Keeps the whole record as one 108-byte array and has no other state. Getters decode their field
// from a fixed offset at each call and setters write straight back into it, so there is no
// separate load or save step. Four-byte numbers go through Int and SetInt, honorifics through
// Short and SetShort, and single-byte fields touch the array directly. Number and byte setters
// store what they are given without a range check. The offsets are the stored layout itself:
// moving one changes what existing records mean.
class TDataFormSetting {
public:
    static constexpr std::size_t kSize = 108;
    using Raw = std::array<std::uint8_t, kSize>;

    TDataFormSetting() { raw_.fill(0); }
    explicit TDataFormSetting(const Raw& raw) : raw_(raw) {}
    const Raw& Bytes() const { return raw_; }
    Raw& Bytes() { return raw_; }
    // Compares all 108 bytes, also those no accessor shows. Setting "abc" and then "a" leaves "bc"
    // behind the text, so such a record differs from one that only ever held "a".
    bool operator==(const TDataFormSetting&) const = default;

    // TDataFormat (bytes 0-59)
    std::uint8_t HideTdfkn() const { return raw_[0]; }
    void SetHideTdfkn(std::uint8_t v) { raw_[0] = v; }
    std::uint8_t VertNumeral() const { return raw_[1]; }
    void SetVertNumeral(std::uint8_t v) { raw_[1] = v; }
    std::uint8_t ChineseNumeral() const { return raw_[2]; }
    void SetChineseNumeral(std::uint8_t v) { raw_[2] = v; }
    std::uint8_t ConnectNo() const { return raw_[3]; }
    void SetConnectNo(std::uint8_t v) { raw_[3] = v; }
    std::int32_t CorpOmit() const { return Int(4); }
    void SetCorpOmit(std::int32_t v) { SetInt(4, v); }
    std::int32_t PosMark() const { return Int(8); }
    void SetPosMark(std::int32_t v) { SetInt(8, v); }
    std::int32_t SendPosMark() const { return Int(12); }
    void SetSendPosMark(std::int32_t v) { SetInt(12, v); }
    // Honorifics: short strings of up to 10 CP932 bytes (a longer text is cut without splitting a
    // double-byte character).
    std::string DefHonor() const { return Short(16); }
    // Each honorific takes 11 bytes, a length byte and 10 of text, hence the offsets 16, 27, 38
    // and 49; the last one ends at byte 59.
    void SetDefHonor(std::string_view v) { SetShort(16, v); }
    std::string CorpHonor() const { return Short(27); }
    void SetCorpHonor(std::string_view v) { SetShort(27, v); }
    std::string PostHonor() const { return Short(38); }
    void SetPostHonor(std::string_view v) { SetShort(38, v); }
    std::string SenderHonor() const { return Short(49); }
    void SetSenderHonor(std::string_view v) { SetShort(49, v); }

    // TLayoutDetail (bytes 60-107)
    std::int32_t AddressSize() const { return Int(60); }
    void SetAddressSize(std::int32_t v) { SetInt(60, v); }
    std::int32_t NameSize() const { return Int(64); }
    void SetNameSize(std::int32_t v) { SetInt(64, v); }
    std::int32_t AdditionSize() const { return Int(68); }
    void SetAdditionSize(std::int32_t v) { SetInt(68, v); }
    std::int32_t SendAddressSize() const { return Int(72); }
    void SetSendAddressSize(std::int32_t v) { SetInt(72, v); }
    std::int32_t SendNameSize() const { return Int(76); }
    void SetSendNameSize(std::int32_t v) { SetInt(76, v); }
    std::int32_t SendAdditionSize() const { return Int(80); }
    void SetSendAdditionSize(std::int32_t v) { SetInt(80, v); }
    std::int32_t CorpRatio() const { return Int(84); }
    void SetCorpRatio(std::int32_t v) { SetInt(84, v); }
    std::int32_t DptmntRatio() const { return Int(88); }
    void SetDptmntRatio(std::int32_t v) { SetInt(88, v); }
    std::int32_t PostRatio() const { return Int(92); }
    void SetPostRatio(std::int32_t v) { SetInt(92, v); }
    // Nine four-byte numbers fill bytes 60 to 95, so the single-byte fields start at 96.
    std::uint8_t CharSpace() const { return raw_[96]; }
    void SetCharSpace(std::uint8_t v) { raw_[96] = v; }
    std::uint8_t NameAlign() const { return raw_[97]; }
    void SetNameAlign(std::uint8_t v) { raw_[97] = v; }
    std::uint8_t SendNameAlign() const { return raw_[98]; }
    void SetSendNameAlign(std::uint8_t v) { raw_[98] = v; }
    std::uint8_t JointFamily() const { return raw_[99]; }
    void SetJointFamily(std::uint8_t v) { raw_[99] = v; }
    std::uint8_t CorpBreak() const { return raw_[100]; }
    void SetCorpBreak(std::uint8_t v) { raw_[100] = v; }

private:
    // Room for the text without its length byte. It must agree with the 11-byte spacing of the
    // honorifics, or one would run into the next.
    static constexpr std::size_t kShortMax = 10;
    // Puts the bytes together lowest first, so the result depends neither on the machine's byte
    // order nor on alignment: 2C 01 00 00 gives 300.
    std::int32_t Int(std::size_t at) const {
        return static_cast<std::int32_t>(std::uint32_t(raw_[at]) | (std::uint32_t(raw_[at + 1]) << 8) |
                                         (std::uint32_t(raw_[at + 2]) << 16) | (std::uint32_t(raw_[at + 3]) << 24));
    }
    // Shifts an unsigned copy, so negative numbers come back unchanged through Int: -1 is stored
    // as FF FF FF FF.
    void SetInt(std::size_t at, std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) raw_[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
    std::string Short(std::size_t at) const;
    void SetShort(std::size_t at, std::string_view v);

    Raw raw_;
};

}  // namespace qv
