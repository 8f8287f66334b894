/*
 * Turns elements, with their frame, style and animation, into JSON and short text.
 */
#include "app/models/live/elements/live_element.h"

const char* elementScopeName(ElementScope scope)
{
    return scope == ElementScope::global ? "global" : "scene";
}

Json AnimStep::toJson() const
{
    Json m = Json::object();
    m["kind"] = kind.toStdString();
    m["ms"] = ms;
    if (delay != 0)
        m["delay"] = delay;
    return m;
}

Json ElementAnim::toJson() const
{
    Json m = Json::object();
    if (in)
        m["in"] = in->toJson();
    if (out)
        m["out"] = out->toJson();
    return m;
}

QString ElementOrigin::toString() const
{
    // One arg call with all three texts fills the places in a single pass, so a "%1" inside kind
    // or ref stays as it is.
    return QStringLiteral("ElementOrigin(%1, index: %2, ref: %3)")
        .arg(kind, index ? QString::number(*index) : QStringLiteral("null"), ref.value_or(QStringLiteral("null")));
}

// Writes id, type, name, frame and z even at their defaults. A reader must take a missing opacity
// as 1 and a missing "visible" as true. The origin is not written, so this JSON alone does not
// tell where the scene stores the element.
Json LiveElement::toJson() const
{
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["type"] = type.toStdString();
    m["name"] = name.toStdString();
    m["frame"] = frame.toJson();
    if (rotation != 0)
        m["rotation"] = rotation;
    if (opacity != 1)
        m["opacity"] = opacity;
    m["z"] = z;
    if (!visible)
        m["visible"] = false;
    if (locked)
        m["locked"] = true;
    if (scope != ElementScope::scene)
        m["scope"] = elementScopeName(scope);
    if (!style.isEmpty())
        m["style"] = style.toJson();
    if (anim.hasStep())
        m["anim"] = anim.toJson();
    if (!props.empty())
        m["props"] = props;
    if (parent)
        m["parent"] = parent->toStdString();
    return m;
}

QString LiveElement::toString() const
{
    return QStringLiteral("LiveElement(%1, %2, z %3, %4)").arg(id, type, QString::number(z), frame.toString());
}
