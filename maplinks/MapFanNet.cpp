/*
 * Asks a MapFan program to show an entry through its cooperation object, with one view class
 * serving both products by way of a MapFanProduct record. SetSearchParams must come before
 * ShowModal, which hands RunLink to a LinkRunner. RunLink makes the object, then sends the
 * position or the address, whichever the mode prefers, with the other in reserve.
 */
#include "maplinks/MapFanNet.h"

#include "platform/text/Cp932Wide.h"

namespace qv {

const MapFanProduct kMapFanNetProduct = {
    kMapFanNetClass,
    "MapFan.net の連携オブジェクトが生成できませんでした\r\n一度 MapFan.net を単体起動させてください",
    "MapFan.net が表示できませんでした\r\nMapFan.net のインストール状況を確認してください",
};

const MapFanProduct kMapFanPlanProduct = {
    kMapFanPlanClass,
    "MapFan PLANNER の連携オブジェクトが生成できませんでした\r\n一度 MapFan PLANNER を単体起動させてください",
    "MapFan PLANNER が表示できませんでした\r\nMapFan PLANNER のインストール状況を確認してください",
};

// Ready takes three things: the object can be made, IsReady answers with 0, and the flag it fills
// is not zero. The object is released on return.
bool IsMapFanCooperateReady(const MapFanProduct& product) {
    const std::unique_ptr<IMapFanCooperate> object = AutomationFactory::Create<IMapFanCooperate>(product.classId);
    if (!object) return false;
    int ready = 0;
    const std::optional<int> result = object->IsReady(ready);
    return result && *result == 0 && ready != 0;
}

bool IsMapFanNetInstalled() { return IsMapFanCooperateReady(kMapFanNetProduct); }

bool IsMapFanPlanInstalled() { return IsMapFanCooperateReady(kMapFanPlanProduct); }

TMapFanCoopView::TMapFanCoopView(const MapFanProduct& product, QWidget* owner, LinkLimits limits)
    : product_(product), owner_(owner), limits_(limits) {}

TMapFanCoopView::~TMapFanCoopView() = default;

int TMapFanCoopView::SetSearchParams(const TMapSearchParams& params) {
    mode_ = params.Mode;
    latitude_ = params.Latitude;
    longitude_ = params.Longitude;
    address_ = params.Address;
    latitude256_ = MsToSec256(latitude_);
    longitude256_ = MsToSec256(longitude_);
    return ResolveLinkMode(mode_, HasPosition(), address_);
}

void TMapFanCoopView::ShowModal() {
    LinkRunner runner(owner_, limits_);
    runner.Run([this] { RunLink(); });
}

void TMapFanCoopView::RunLink() {
    object_ = AutomationFactory::Create<IMapFanCooperate>(product_.classId);
    if (!object_) {
        ShowMapMessage(messageOwner_, product_.objectFailed);
        return;
    }
    const auto showPosition = [this] {
        return object_->ShowPosition(static_cast<int>(longitude256_), static_cast<int>(latitude256_), kMapFanCooperateScale);
    };
    const auto showAddress = [this] { return object_->ShowAddress(cp932::ToWide(address_)); };

    // Each branch tries its own kind first and the other when that did not succeed; a call that
    // fails outright ends the run with the message.
    bool failed = false;
    // No answer sets failed and stops further requests; an answer other than 0 only lets the other
    // kind be tried. In mode 1, an address answered with 2 is followed by the position.
    const auto call = [&](const auto& request, int& result) {
        const std::optional<int> r = request();
        if (!r) failed = true;
        result = r.value_or(1);
    };
    // Starting at 1, not succeeded, lets the second request run when the first had nothing to
    // send.
    int result = 1;
    if (mode_ == 1) {
        if (!address_.empty()) call(showAddress, result);
        if (!failed && result != 0 && HasPosition()) call(showPosition, result);
    } else if (mode_ == 0) {
        if (HasPosition()) call(showPosition, result);
        if (!failed && result != 0 && !address_.empty()) call(showAddress, result);
    }
    if (failed) ShowMapMessage(messageOwner_, product_.showFailed);
}

}  // namespace qv
