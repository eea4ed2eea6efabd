// Keeps a backdrop picture covering the main camera's view whatever the screen's shape: its
// sprite is stretched (never shrunk below the scale it was placed with) until it spans the
// view's width, and its height too when asked, so a wide or tall window shows no margins.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class ViewFill : public Component {
public:
    bool fillWidth = true;
    bool fillHeight = false;

    void Start() override;
    void LateUpdate() override;
    void VisitFields(FieldVisitor& v) override;

    /// Applies the fill now (the frame's LateUpdate does it otherwise).
    void Refit();

private:
    Vector3 placedScale_;
    bool placed_ = false;
};

}  // namespace engine
