/*
 * Hides food when it is eaten or trashed and shows it again when it returns. OnConsume clears the
 * alpha and switches touch off, OnTrashed adds the timed return, and OnReturning undoes what
 * OnConsume did.
 */
#include "game/supermarket/object/IOFood.h"

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"
#include "game/core/ID.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOFood, "IOFood")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOCandy, "IOCandy")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOSuperMarketFruit, "IOSuperMarketFruit")

namespace SuperMarket::Object {

using Core::ID_Supermarket;

void IOFood::Init() {
    IOEatable::Init();
    id = ID_Supermarket::FOOD;
    // Joins the mouth that the eatable start-up has already put in the filter.
    onReleaseFilter.AddInteractors({ID_Supermarket::PLATE});
    if (spriteRenderer)
        color = color1 = spriteRenderer->color;
    else
        LogSceneProblem("no SpriteRenderer; eaten food stays visible");
}

void IOFood::OnConsume() {
    consumed = true;
    // Only the working copy loses its alpha; `color` keeps the original for OnReturning.
    color1.a = 0.0f;
    if (spriteRenderer) spriteRenderer->color = color1;
    if (auto* touch = TouchCollider()) touch->SetEnabled(false);
}

bool IOFood::OnTrashed() {
    OnConsume();
    StartReturn();
    return true;
}

void IOFood::OnReturning() {
    if (spriteRenderer) spriteRenderer->color = color;
    node()->SetActive(true);
    if (auto* touch = TouchCollider()) touch->SetEnabled(true);
    consumed = false;
}

void IOFood::DumpState(nlohmann::json& out) const {
    IOEatable::DumpState(out);
    out["consumed"] = consumed;
}

void IOCandy::Init() {
    IOFood::Init();
    // Set after Food's Init, which would otherwise overwrite it with FOOD.
    id = ID_Supermarket::CANDY;
}

void IOSuperMarketFruit::Init() {
    IOFood::Init();
    id = ID_Supermarket::FRUIT;
}

}  // namespace SuperMarket::Object
