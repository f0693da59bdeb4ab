// The links to MapFan.net and MapFan PLANNER: both ask the running map program, through its
// cooperation object, to show the entry's position or address, and do not wait for it. The two
// differ only in the object's class and the names in their messages.
#pragma once

#include <memory>
#include <string>

#include "outside/mapprograms/IMapFanCooperate.h"
#include "maplinks/LinkRunner.h"
#include "maplinks/MapCmn.h"

class QWidget;

namespace qv {

struct MapFanProduct {
    const char* classId;
    const char* objectFailed;  // UTF-8
    const char* showFailed;    // UTF-8
};
extern const MapFanProduct kMapFanNetProduct;
extern const MapFanProduct kMapFanPlanProduct;

// The scale the links ask for.
inline constexpr int kMapFanCooperateScale = 1562;

// True when the product's cooperation object can be made and says the program is ready.
bool IsMapFanCooperateReady(const MapFanProduct& product);
bool IsMapFanNetInstalled();
bool IsMapFanPlanInstalled();

class TMapFanCoopView {
public:
    TMapFanCoopView(const MapFanProduct& product, QWidget* owner, LinkLimits limits = {});
    virtual ~TMapFanCoopView();

    void SetOwnerHandle(QWidget* window) { messageOwner_ = window; }
    int SetSearchParams(const TMapSearchParams& params);
    // Runs the link as the modal hidden window did; returns when it has finished.
    void ShowModal();

private:
    void RunLink();
    bool HasPosition() const { return qv::HasPosition(latitude_, longitude_); }

    const MapFanProduct& product_;
    QWidget* owner_;
    QWidget* messageOwner_ = nullptr;
    LinkLimits limits_;
    std::int32_t mode_ = 0;
    std::uint32_t latitude_ = 0;
    std::uint32_t longitude_ = 0;
    std::int64_t latitude256_ = 0;
    std::int64_t longitude256_ = 0;
    std::string address_;
    std::unique_ptr<IMapFanCooperate> object_;  // kept until the view goes, as the window kept it
};

class TMapFanNetView : public TMapFanCoopView {
public:
    explicit TMapFanNetView(QWidget* owner, LinkLimits limits = {}) : TMapFanCoopView(kMapFanNetProduct, owner, limits) {}
};

class TMapFanPLANView : public TMapFanCoopView {
public:
    explicit TMapFanPLANView(QWidget* owner, LinkLimits limits = {}) : TMapFanCoopView(kMapFanPlanProduct, owner, limits) {}
};

}  // namespace qv
