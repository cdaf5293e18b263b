/*
 * Publishes the client's UI components to the scene loader by pairing each type name with a list
 * of field bindings, each a JSON key and the way its value reaches the component. Most bindings
 * are plain member pointers wrapped by Field. The tiled sprite also uses hand-written ones, for
 * sizes that go through setters and for an atlas that is looked up in a deferred callback.
 * RegisterWidgetTypes hands all the lists to the ComponentTypes passed in, so it has to run before
 * a scene naming these types is read.
 */
#include "ui/widgets/widget_types.h"

#include "platform/scene/component_types.h"
#include "ui/screens/ui_localize.h"
#include "ui/widgets/drag_rotation.h"
#include "ui/widgets/grid_centered.h"
#include "ui/widgets/sprite_animation.h"
#include "ui/widgets/ui_animation_helpers.h"
#include "ui/widgets/ui_tiled_sliced_sprite.h"

namespace BrasskeepClient {

namespace {

using Platform::Field;
using Platform::FieldBinding;

// Appends the four bindings inherited from FixedStepRotator to a type's own list, so T must derive
// from that class. The list is taken by value and returned, own fields first: UIFixedRotate passes
// one binding and gets five back. A key added here becomes readable on every type registered
// through this helper.
template <class T>
std::vector<FieldBinding<T>> StepRotatorFields(std::vector<FieldBinding<T>> own) {
    // T is spelled out because a pointer to an inherited member names the base class; deduction
    // would give a binding for FixedStepRotator, which does not fit a list for T.
    own.push_back(Field<T>("objectToRotate", &FixedStepRotator::objectToRotate));
    own.push_back(Field<T>("angleStep", &FixedStepRotator::angleStep));
    own.push_back(Field<T>("maxDragAngle", &FixedStepRotator::maxDragAngle));
    own.push_back(Field<T>("rotationTime", &FixedStepRotator::rotationTime));
    return own;
}

// The atlas is an object of the file carrying an Atlas.
FieldBinding<UITiledSlicedSprite> AtlasField() {
    return {"atlas", [](UITiledSlicedSprite& self, const nlohmann::json& j, Platform::FieldContext& context) {
                // The shape is checked while the field is being read, so a bare string or {"ref":
                // 5} throws here, before anything is deferred.
                if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) {
                    throw std::invalid_argument("expected {\"ref\": \"path\"}");
                }
                // The callback runs later, so it holds an ObjectRef instead of a raw pointer to
                // the sprite, and its own copies of the two strings used in the error text.
                Platform::ObjectRef<UITiledSlicedSprite> target(&self);
                const std::string owner = Platform::ObjectPath(self.gameObject());
                const std::string path = j["ref"].get<std::string>();
                context.Defer(
                    j["ref"].get_ref<const std::string&>(), [target, owner, path](Platform::GameObject* o) {
                        // A path that found no object and an object without an Atlas end in the
                        // same error. For owner "Hud/Bar" and path "Main" it reads: Hud/Bar:
                        // UITiledSlicedSprite.atlas: "Main" has no Atlas.
                        auto* atlas = o != nullptr ? o->GetComponent<Platform::Ui::Atlas>() : nullptr;
                        if (atlas == nullptr) {
                            throw std::invalid_argument(owner + ": UITiledSlicedSprite.atlas: \"" + path +
                                                        "\" has no Atlas");
                        }
                        // Get() yields null if the sprite is gone by now, and the assignment is
                        // skipped. The atlas check comes first, so a bad reference is reported
                        // even then.
                        if (UITiledSlicedSprite* t = target.Get()) {
                            t->mAtlas = atlas;
                        }
                    });
            }};
}

}  // namespace

// The strings are the names scene files use, independent of the C++ identifiers: renaming a member
// is harmless to existing scenes, while changing a string breaks those that use it.
void RegisterWidgetTypes(Platform::ComponentTypes& types) {
    using W = UITiledSlicedSprite;
    // Several keys differ from their members, such as "spriteType" for mType. Depth, color and
    // pivot live in the Widget base, hence the explicit Field<W>.
    types.Register<W>(
        "UITiledSlicedSprite",
        {Platform::FieldBinding<W>{"width",
                                   [](W& w, const nlohmann::json& j, Platform::FieldContext&) {
                                       // The value is read into a local and passed to SetWidth, so
                                       // a JSON 120 becomes SetWidth(120) rather than a direct
                                       // write to a member.
                                       int v = 0;
                                       Platform::ReadJsonValue(j, v);
                                       w.SetWidth(v);
                                   }},
         Platform::FieldBinding<W>{"height",
                                   [](W& w, const nlohmann::json& j, Platform::FieldContext&) {
                                       int v = 0;
                                       Platform::ReadJsonValue(j, v);
                                       w.SetHeight(v);
                                   }},
         Field<W>("depth", &Platform::Ui::Widget::depth), Field<W>("color", &Platform::Ui::Widget::color),
         Field<W>("pivot", &Platform::Ui::Widget::pivot), AtlasField(), Field("spriteName", &W::mSpriteName),
         Field("fillCenter", &W::mFillCenter), Field("spriteType", &W::mType),
         Field("fillDirection", &W::mFillDirection), Field("fillAmount", &W::mFillAmount),
         Field("invert", &W::mInvert), Field("clippedWidth", &W::mClippedWidth)});
    types.Register<UIFixedRotate>(
        "UIFixedRotate",
        StepRotatorFields<UIFixedRotate>({Field("rotateOnClick", &UIFixedRotate::_rotateOnClick)}));
    // Adds nothing of its own, so it gets just the four shared rotator fields. The empty list
    // gives the compiler nothing to deduce from, so the type argument is required.
    types.Register<UIFixedScroll>("UIFixedScroll", StepRotatorFields<UIFixedScroll>({}));
    // Binds its own objectToRotate and does not go through StepRotatorFields, so keys such as
    // "angleStep" are not bound for it.
    types.Register<UISlideObjectRotate>("UISlideObjectRotate",
                                        {Field("objectToRotate", &UISlideObjectRotate::objectToRotate),
                                         Field("addMomentum", &UISlideObjectRotate::addMomentum)});
    types.Register<UIGridCentered>(
        "UIGridCentered",
        {Field("arrangement", &UIGridCentered::arrangement), Field("direction", &UIGridCentered::direction),
         Field("maxPerLine", &UIGridCentered::maxPerLine), Field("cellWidth", &UIGridCentered::cellWidth),
         Field("cellHeight", &UIGridCentered::cellHeight),
         Field("animateSmoothly", &UIGridCentered::animateSmoothly), Field("sorted", &UIGridCentered::sorted),
         Field("hideInactive", &UIGridCentered::hideInactive),
         Field("keepWithinPanel", &UIGridCentered::keepWithinPanel),
         Field("useAutoScale", &UIGridCentered::useAutoScale), Field("minScale", &UIGridCentered::minScale),
         Field("maxScale", &UIGridCentered::maxScale),
         Field("maxElementsCount", &UIGridCentered::maxElementsCount)});
    types.Register<UIStretchClipping>(
        "UIStretchClipping",
        {Field("style", &UIStretchClipping::style), Field("uiCamera", &UIStretchClipping::uiCamera),
         Field("runOnlyOnce", &UIStretchClipping::runOnlyOnce),
         Field("relativeSize", &UIStretchClipping::relativeSize),
         Field("runOnAwake", &UIStretchClipping::runOnAwake)});
    types.Register<UISpriteAnimationExtended>(
        "UISpriteAnimationExtended",
        {Field("fps", &UISpriteAnimationExtended::mFPS), Field("prefix", &UISpriteAnimationExtended::mPrefix),
         Field("loop", &UISpriteAnimationExtended::mLoop),
         Field("rndStart", &UISpriteAnimationExtended::rndStart)});
    types.Register<TypingTextUI>(
        "TypingTextUI", {Field("textKey", &TypingTextUI::textKey), Field("text", &TypingTextUI::text),
                         Field("clippingPanel", &TypingTextUI::clippingPanel),
                         Field("maxSymbolDelay", &TypingTextUI::maxSymbolDelay),
                         Field("minSymbolDelay", &TypingTextUI::minSymbolDelay),
                         Field("moveUpVector", &TypingTextUI::moveUpVector)});
    types.Register<RandomAnimation>(
        "RandomAnimation",
        {Field("widget", &RandomAnimation::widget), Field("animDuration", &RandomAnimation::animDuration),
         Field("restoreDuration", &RandomAnimation::restoreDuration),
         Field("rndDelayBetweenAnimations", &RandomAnimation::rndDelayBetweenAnimations),
         Field("minimalDelay", &RandomAnimation::minimalDelay),
         Field("delayRndMul", &RandomAnimation::delayRndMul),
         Field("normalAlpha", &RandomAnimation::normalAlpha), Field("animAlpha", &RandomAnimation::animAlpha),
         Field("positionRndMul", &RandomAnimation::positionRndMul),
         Field("scaleRndMul", &RandomAnimation::scaleRndMul)});
    // An empty list still registers the name: scenes can attach the component but have no fields
    // to set on it.
    types.Register<AnimationPlayer>("AnimationPlayer", {});
    // The duration member belongs to the Tweener base, so this binding needs the explicit type to
    // match the other two.
    types.Register<AnimAdditiveTweenAlpha>(
        "AnimAdditiveTweenAlpha",
        {Field("from", &AnimAdditiveTweenAlpha::from), Field("to", &AnimAdditiveTweenAlpha::to),
         Field<AnimAdditiveTweenAlpha>("duration", &Platform::Ui::Tweener::duration)});
    types.Register<UIShowHide>("UIShowHide", {Field("isActivated", &UIShowHide::isActivated)});
    types.Register<HideOnStart>("HideOnStart", {});
    types.Register<UITranslateObject>(
        "UITranslateObject",
        {Field("target", &UITranslateObject::target), Field("translate", &UITranslateObject::translate)});
    types.Register<UIButtonActivateExtended>("UIButtonActivateExtended",
                                             {Field("target", &UIButtonActivateExtended::target),
                                              Field("state", &UIButtonActivateExtended::state)});
    types.Register<UIButtonPressSwitch>("UIButtonPressSwitch", {Field("target", &UIButtonPressSwitch::target),
                                                                Field("state", &UIButtonPressSwitch::state)});
    types.Register<HideUI>("HideUI", {});
    types.Register<UILocalize>("UILocalize", {Field("key", &UILocalize::key)});
}

}  // namespace BrasskeepClient
