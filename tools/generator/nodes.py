"""Building blocks of the scene and template files: objects, components, materials and the
interface elements every screen uses."""

from .pictures import BUTTON_BORDER, PANEL_BORDER


def node(name, components=None, children=None, **keys):
    n = {"name": name}
    for k in ("tag", "active", "position", "rotation", "scale", "template"):
        if k in keys:
            n[k] = keys.pop(k)
    assert not keys, keys
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def comp(type_name, **fields):
    c = {"type": type_name}
    c.update(fields)
    return c


def layout(amin, amax):
    return comp("RectLayout", anchorMin=list(amin), anchorMax=list(amax))


def text(name, content, rect, size=24, color=(1, 1, 1, 1), extra=None, **keys):
    return node(name, [layout(*rect), comp("Text", text=content, fontSize=size,
                                           color=list(color))] + (extra or []), **keys)


def panel_image():
    return comp("Image", sprite="panel", border=PANEL_BORDER)


def in_rect(rect, inner):
    """`inner`, given in fractions of `rect`, in the fractions `rect` is given in."""
    (x0, y0), (x1, y1) = rect
    (ix0, iy0), (ix1, iy1) = inner
    w, h = x1 - x0, y1 - y0
    return ((round(x0 + ix0 * w, 4), round(y0 + iy0 * h, 4)),
            (round(x0 + ix1 * w, 4), round(y0 + iy1 * h, 4)))


def modal(name, rect, components, children, dim=None, **keys):
    """A panel at `rect` (fractions of the screen) that takes every press while it is up: the
    object covers the whole screen, clear or dimmed by `dim`, its first child "Window" is the
    panel's picture at `rect`, and `children`, laid out in fractions of the panel, lie on the
    cover beside it in screen fractions, so that they keep their names."""
    placed = []
    for child in children:
        assert all(set(c) <= {"type", "anchorMin", "anchorMax"}
                   for c in child["components"] if c["type"] == "RectLayout"), child["name"]
        child = dict(child)
        child["components"] = [
            comp("RectLayout", **dict(zip(("anchorMin", "anchorMax"),
                                          map(list, in_rect(rect, (c["anchorMin"],
                                                                   c["anchorMax"]))))))
            if c["type"] == "RectLayout" else c for c in child["components"]]
        placed.append(child)
    cover = comp("Image", color=dim or [0, 0, 0, 0])
    return node(name, [layout((0, 0), (1, 1)), cover] + components,
                [node("Window", [layout(*rect), panel_image()])] + placed, **keys)


def binding(target, type_name, op, arg=None):
    b = {"target": target, "type": type_name, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def bound_button(name, label, rect, bindings, color=None, children=(), **keys):
    """A button that runs `bindings` in order; `color` tints its picture (a paint swatch). It
    has a "Label" child unless `label` is None, and `children` after it."""
    image = comp("Image", sprite="button", border=BUTTON_BORDER)
    if color is not None:
        image["color"] = color
    labels = [] if label is None else [
        text("Label", label, ((0, 0), (1, 1)), 22, (0.1, 0.1, 0.1, 1))]
    return node(name, [layout(*rect), image, comp("Button", onClick=bindings)],
                labels + list(children), **keys)


def button(name, label, rect, target, type_name, op, arg=None, **keys):
    return bound_button(name, label, rect, [binding(target, type_name, op, arg)], **keys)


def video_sign():
    """The play sign at the left of a button whose offer plays a video."""
    return node("Video", [layout((0.04, 0.15), (0.26, 0.85)),
                          comp("Image", sprite="video", preserveAspect=True)])


def sound_button(rect, toggle):
    """The sound button: its only children are its two icons, "open" shown while the sound is
    on, "closed" while it is off, whatever switched it."""
    b = bound_button("Sound", None, rect, [toggle], children=[
        node("open", [layout((0, 0), (1, 1)),
                      comp("Image", sprite="sound_on", preserveAspect=True)]),
        node("closed", [layout((0, 0), (1, 1)),
                        comp("Image", sprite="sound_off", preserveAspect=True)], active=False),
    ])
    b["components"].append(comp("SoundIcons"))
    return b


def material(name, color=None, texture=None):
    fields = {}
    if color is not None:
        fields["color"] = color
    if texture is not None:
        fields["texture"] = texture
    return node(name, [comp("Material", **fields)])


def loading_panel(prefix):
    return node("LoadingPanel", [
        layout((0, 0), (1, 1)),
        comp("Image", sprite="loading_background"),
        comp("LoadingScript", loadingBar=prefix + "/LoadingPanel/Bar",
             percent=prefix + "/LoadingPanel/Percent"),
    ], [
        node("Bar", [layout((0.2, 0.1), (0.8, 0.14)), comp("Image", sprite="loading_bar",
                                                          fillAmount=0.0)]),
        text("Percent", "0", ((0.45, 0.15), (0.55, 0.22)), 28),
        # What the bar and its bare number stand for.
        text("Caption", "LOADING", ((0.25, 0.23), (0.75, 0.32)), 36),
    ], active=False)


def click_sound():
    """The sound every press on a button or toggle of the scene makes."""
    return node("ClickSound", [comp("AudioSource", clip="click", clipLength=0.03),
                               comp("ClickSound")])
