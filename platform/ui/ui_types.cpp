/*
 * Tells the scene loader which component types of both UI toolkits exist, under which names, and
 * how each JSON field reaches its member. A field is bound in one of three ways: written straight
 * to the member, passed through the type's setter, or, for a component on another object, resolved
 * through a deferred callback. Helper templates add the fields that a family of types shares, so
 * each registration lists just its own. The names given here are the ones scene files use, so
 * renaming one breaks files that contain it.
 */
#include "platform/ui/ui_types.h"

#include "platform/scene/component_types.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/tweens.h"
#include "platform/ui/ui_camera.h"

namespace Platform {

namespace {

using namespace Platform::Ui;

// A field written through the type's setter.
template <class T, class V, class Set>
FieldBinding<T> Setter(std::string name, Set set) {
    // The value is read in full before the setter runs, so a value that fails to parse with an
    // exception leaves the component untouched. The setter is copied into the binding and must not
    // refer to anything local to the registration.
    return {std::move(name), [set](T& self, const nlohmann::json& j, FieldContext&) {
                V v{};
                ReadJsonValue(j, v);
                set(self, v);
            }};
}

// A reference to a component of type C on another object of the file: {"ref": "path"}.
template <class T, class C>
FieldBinding<T> ComponentRef(std::string name, std::string field, std::string typeName,
                             ObjectRef<C> T::*member) {
    // The strings and the member pointer are captured by copy, because the binding outlives this
    // call.
    return {std::move(name),
            [field, typeName, member](T& self, const nlohmann::json& j, FieldContext& context) {
                // The shape is checked at once, so a malformed reference fails while its own field
                // is being read; whether the object has the component is only checked in the
                // callback.
                if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) {
                    throw std::invalid_argument("expected {\"ref\": \"path\"}");
                }
                // The component is held by an ObjectRef rather than by a plain reference, so the
                // callback can tell whether it still exists.
                ObjectRef<T> target(&self);
                // The owner's path is taken now, for the error message, since the callback gets
                // only the object referred to.
                const std::string owner = ObjectPath(self.gameObject());
                const std::string path = j["ref"].get<std::string>();
                context.Defer(j["ref"].get_ref<const std::string&>(),
                              [target, member, owner, field, typeName, path](GameObject* o) {
                                  // A path that leads to no object and an object without the
                                  // component end in the same error, such as: Menu/Icon:
                                  // Sprite.atlas: "Atlases/Main" has no Atlas.
                                  C* c = o != nullptr ? o->GetComponent<C>() : nullptr;
                                  if (c == nullptr) {
                                      throw std::invalid_argument(owner + ": " + field + ": \"" + path +
                                                                  "\" has no " + typeName);
                                  }
                                  // If the component holding the field has gone by now there is
                                  // nothing to fill in, and that is not an error.
                                  if (T* t = target.Get()) {
                                      t->*member = ObjectRef<C>(c);
                                  }
                              });
            }};
}

// Puts the fields common to widgets before the type's own. Width and height go through their
// setters, which enforce the minimum size; depth, color and pivot are written directly, without
// MarkAsChanged. T is spelled out because these members belong to Widget, while the list needs
// bindings for T.
template <class T>
std::vector<FieldBinding<T>> WidgetFields(std::vector<FieldBinding<T>> own) {
    std::vector<FieldBinding<T>> fields = {
        Setter<T, int>("width", [](T& w, int v) { w.SetWidth(v); }),
        Setter<T, int>("height", [](T& w, int v) { w.SetHeight(v); }),
        Field<T>("depth", &Widget::depth),
        Field<T>("color", &Widget::color),
        Field<T>("pivot", &Widget::pivot),
    };
    // Each binding is moved out of own, which was taken by value and is not used again.
    for (auto& f : own) {
        fields.push_back(std::move(f));
    }
    return fields;
}

// Adds the timing fields that the tweens inherit from Tweener; the end points, from and to, are
// left to each type as their value types differ.
template <class T>
std::vector<FieldBinding<T>> TweenFields(std::vector<FieldBinding<T>> own) {
    std::vector<FieldBinding<T>> fields = {
        Field<T>("method", &Tweener::method),
        Field<T>("style", &Tweener::style),
        Field<T>("delay", &Tweener::delay),
        Field<T>("duration", &Tweener::duration),
        Field<T>("ignoreTimeScale", &Tweener::ignoreTimeScale),
    };
    for (auto& f : own) {
        fields.push_back(std::move(f));
    }
    return fields;
}

// Adds the layout fields of a canvas element and raycastTarget. They are plain members, so loading
// them runs no setter.
template <class T>
std::vector<FieldBinding<T>> ElementFields(std::vector<FieldBinding<T>> own) {
    std::vector<FieldBinding<T>> fields = {
        Field<T>("anchorMin", &CanvasUi::Element::anchorMin),
        Field<T>("anchorMax", &CanvasUi::Element::anchorMax),
        Field<T>("anchoredPosition", &CanvasUi::Element::anchoredPosition),
        Field<T>("sizeDelta", &CanvasUi::Element::sizeDelta),
        Field<T>("pivot", &CanvasUi::Element::pivot),
        Field<T>("raycastTarget", &CanvasUi::Element::raycastTarget),
    };
    for (auto& f : own) {
        fields.push_back(std::move(f));
    }
    return fields;
}

// For canvas controls that have both an image's look and a bound target and method, so T must
// inherit the members of Image and of BoundElement. The result runs from the element's fields
// through the type's own to these four.
template <class T>
std::vector<FieldBinding<T>> BoundFields(std::vector<FieldBinding<T>> own) {
    own.push_back(Field<T>("color", &CanvasUi::Image::color));
    own.push_back(Field<T>("sprite", &CanvasUi::Image::sprite));
    own.push_back(Field<T>("target", &CanvasUi::BoundElement::target));
    own.push_back(Field<T>("method", &CanvasUi::BoundElement::method));
    return ElementFields<T>(std::move(own));
}

}  // namespace

// Type names are plain strings kept apart from the C++ names, so a class can be renamed without
// touching scene files, provided its string here stays the same.
void RegisterWidgetToolkitTypes(ComponentTypes& types) {
    types.Register<UiRoot>("UiRoot", {Field("manualHeight", &UiRoot::manualHeight)});
    types.Register<UiCamera>("UiCamera", {Field("dragThreshold", &UiCamera::dragThreshold)});
    types.Register<Widget>("Widget", WidgetFields<Widget>({}));
    // clipOffset needs the setter, as the offset is kept apart from baseClipRegion;
    // Panel::finalClipRegion adds the two.
    types.Register<Panel>(
        "Panel", {Field("clipping", &Panel::clipping), Field("baseClipRegion", &Panel::baseClipRegion),
                  Field("alpha", &Panel::alpha), Field("depth", &Panel::depth),
                  Setter<Panel, Vector2>("clipOffset", [](Panel& p, Vector2 v) { p.SetClipOffset(v); })});
    // The key "sprites" fills spriteList, each entry being read by the SpriteData overload of
    // ReadJsonValue, which refuses unknown keys. The texture size is needed to turn sprite
    // rectangles into texture coordinates.
    types.Register<Atlas>(
        "Atlas",
        {Field("pixelSize", &Atlas::pixelSize), Field("premultipliedAlpha", &Atlas::premultipliedAlpha),
         Field("textureWidth", &Atlas::textureWidth), Field("textureHeight", &Atlas::textureHeight),
         Field("sprites", &Atlas::spriteList)});
    // The atlas may be resolved after spriteName is set: the setter stores the name without a
    // lookup, and GetAtlasSprite searches the atlas each time it is asked.
    types.Register<Sprite>(
        "Sprite",
        WidgetFields<Sprite>({ComponentRef<Sprite, Atlas>("atlas", "Sprite.atlas", "Atlas", &Sprite::atlas),
                              Setter<Sprite, std::string>(
                                  "spriteName", [](Sprite& s, std::string v) { s.SetSpriteName(v); })}));
    types.Register<TextureWidget>(
        "TextureWidget", WidgetFields<TextureWidget>({Field("mainTexture", &TextureWidget::mainTexture)}));
    // Text, font size and overflow go through setters, while the two flags are written directly.
    // The key doScaleFontSize differs from its member's name, mDoScaleFontSize.
    types.Register<Label>(
        "Label",
        WidgetFields<Label>(
            {Setter<Label, std::string>("text", [](Label& l, std::string v) { l.SetText(std::move(v)); }),
             Setter<Label, int>("fontSize", [](Label& l, int v) { l.SetFontSize(v); }),
             Setter<Label, Label::Overflow>("overflow",
                                            [](Label& l, Label::Overflow v) { l.SetOverflow(v); }),
             Field("supportEncoding", &Label::supportEncoding),
             Field("doScaleFontSize", &Label::mDoScaleFontSize)}));
    types.Register<Anchor>(
        "Anchor", {Field("side", &Anchor::side), Field("container", &Anchor::container),
                   Field("relativeOffset", &Anchor::relativeOffset),
                   Field("pixelOffset", &Anchor::pixelOffset), Field("runOnlyOnce", &Anchor::runOnlyOnce),
                   Field("ignoreiPhoneXOffset", &Anchor::ignoreiPhoneXOffset)});
    types.Register<Grid>(
        "Grid",
        {Field("arrangement", &Grid::arrangement), Field("maxPerLine", &Grid::maxPerLine),
         Field("cellWidth", &Grid::cellWidth), Field("cellHeight", &Grid::cellHeight),
         Field("sorted", &Grid::sorted), Field("hideInactive", &Grid::hideInactive),
         Field("keepWithinPanel", &Grid::keepWithinPanel), Field("animateSmoothly", &Grid::animateSmoothly)});
    types.Register<ScrollView>("ScrollView", {Field("movement", &ScrollView::movement)});
    // The target is a reference to an object, not to a component, so a plain Field takes it and
    // ComponentRef is not needed.
    types.Register<ButtonMessage>("ButtonMessage", {Field("target", &ButtonMessage::target),
                                                    Field("functionName", &ButtonMessage::functionName),
                                                    Field("trigger", &ButtonMessage::trigger)});
    // This tween has worldSpace besides its two end points; TweenFields supplies the rest.
    types.Register<TweenPosition>(
        "TweenPosition",
        TweenFields<TweenPosition>({Field("from", &TweenPosition::from), Field("to", &TweenPosition::to),
                                    Field("worldSpace", &TweenPosition::worldSpace)}));
    types.Register<TweenScale>("TweenScale", TweenFields<TweenScale>({Field("from", &TweenScale::from),
                                                                      Field("to", &TweenScale::to)}));
    types.Register<TweenAlpha>("TweenAlpha", TweenFields<TweenAlpha>({Field("from", &TweenAlpha::from),
                                                                      Field("to", &TweenAlpha::to)}));
    types.Register<TweenColor>("TweenColor", TweenFields<TweenColor>({Field("from", &TweenColor::from),
                                                                      Field("to", &TweenColor::to)}));
    types.Register<TweenRotation>(
        "TweenRotation",
        TweenFields<TweenRotation>({Field("from", &TweenRotation::from), Field("to", &TweenRotation::to)}));

    using namespace Platform::CanvasUi;
    // From here on the short names are those of CanvasUi. Most of their registered names start
    // with "Canvas", which keeps them apart from the widget toolkit's types in a scene file.
    types.Register<Canvas>("Canvas", {Field("referenceResolution", &Canvas::referenceResolution),
                                      Field("sortingOrder", &Canvas::sortingOrder)});
    // A plain image has no target or method, so it uses ElementFields and lists color and sprite
    // itself; BoundFields would add them for a control.
    types.Register<Image>("CanvasImage", ElementFields<Image>({Field("color", &Image::color),
                                                               Field("sprite", &Image::sprite)}));
    types.Register<TextMeshLabel>("CanvasText",
                                  ElementFields<TextMeshLabel>({Field("text", &TextMeshLabel::text),
                                                                Field("fontSize", &TextMeshLabel::fontSize),
                                                                Field("color", &TextMeshLabel::color)}));
    types.Register<Button>("CanvasButton",
                           BoundFields<Button>({Field("interactable", &Button::interactable)}));
    // The value goes through SetValue, unlike the limits and wholeNumbers, which are plain members
    // listed before it.
    types.Register<Slider>(
        "CanvasSlider",
        BoundFields<Slider>({Field("minValue", &Slider::minValue), Field("maxValue", &Slider::maxValue),
                             Field("wholeNumbers", &Slider::wholeNumbers),
                             Field("interactable", &Slider::interactable),
                             Setter<Slider, float>("value", [](Slider& s, float v) { s.SetValue(v); })}));
    // The text goes through SetText, while contentType and characterLimit are plain members listed
    // before it.
    types.Register<InputField>(
        "CanvasInputField",
        BoundFields<InputField>(
            {Field("contentType", &InputField::contentType),
             Field("characterLimit", &InputField::characterLimit),
             Setter<InputField, std::string>("text", [](InputField& f, std::string v) { f.SetText(v); })}));
    // An empty list still makes the type known by name, so a scene can hold the component although
    // it has no fields to set.
    types.Register<EventSystem>("EventSystem", {});
}

}  // namespace Platform
