/*
 * Checks how a button model loads its settings from a property bag and saves them back. Each test
 * builds a model on a recording host, fills it either from a bag or as a new control, then looks
 * at the getters, the host's records or a bag the model has written. Saving leaves out values
 * equal to the ones a missing key reads as, so the load defaults and the save defaults have to
 * agree or a saved button would come back different.
 */
#include "RecordingHost.h"

#include "client/controls/button/ButtonModel.h"
#include "client/controls/button/PropertyBag.h"

#include <gtest/gtest.h>

using namespace controles;
using controles::pruebas::RecordingHost;

namespace {

struct Boton
{
    SystemColours colores;
    RecordingHost host;
    // Must stay last: members are built in declaration order, and the model's initialiser uses the
    // two above it.
    ButtonModel modelo {host, colores};
};

// Returns equal contents on each call, so a test can put one result in the bag and compare what is
// read with another.
ButtonPicture Imagen32()
{
    ButtonPicture p;
    p.kind = ButtonPicture::Kind::Bitmap;
    p.alpha32 = true;
    p.width = p.height = 32;
    p.pixels.assign(32 * 32, 0x80112233);
    return p;
}

} // namespace

TEST(PropertyBag, DefaultsAreNotWrittenAndMissingKeysReadAsDefaults)
{
    Boton b;
    b.modelo.ReadProperties(PropertyBag {});
    EXPECT_EQ(b.modelo.ButtonStyle(), 1);
    EXPECT_EQ(b.modelo.Caption(), QStringLiteral("vxbutton1"));
    EXPECT_EQ(b.modelo.Font(), b.host.fuenteAmbiente);
    EXPECT_EQ(b.modelo.BackColor(), static_cast<int32_t>(b.colores.Colour(SystemColours::ButtonFace)));
    EXPECT_EQ(b.modelo.PictureEffectOnOver(), 1);
    EXPECT_EQ(b.modelo.PictureEffectOnDown(), 2);
    EXPECT_EQ(b.modelo.MaskColor(), 0xE0E0E0);
    EXPECT_TRUE(b.modelo.UseMaskColor());
    EXPECT_EQ(b.modelo.TooltipBackColor(), static_cast<int32_t>(b.colores.Colour(SystemColours::InfoBackground)));

    PropertyBag escrita;
    b.modelo.WriteProperties(escrita);
    EXPECT_EQ(escrita.Count(), 0) << escrita.Names().join(QLatin1Char(',')).toStdString();

    // A value that differs is written; setting it back to its default takes it out again.
    b.modelo.SetCaptionEffects(2);
    b.modelo.SetCaption(QStringLiteral("Hola"));
    // The bag still holds the result of the previous write and is not emptied in between, so the
    // final count of 0 also proves that a write drops keys left from an earlier one.
    b.modelo.WriteProperties(escrita);
    // CaptionEffects was set first but is listed second, so the names do not follow the order of
    // the setter calls.
    EXPECT_EQ(escrita.Names(), (QList<QString> {QStringLiteral("Caption"), QStringLiteral("CaptionEffects")}));
    b.modelo.SetCaptionEffects(0);
    b.modelo.SetCaption(QStringLiteral("vxbutton1"));
    b.modelo.WriteProperties(escrita);
    EXPECT_EQ(escrita.Count(), 0);
}

TEST(PropertyBag, KeysMatchInAnyCaseAndReadingSkipsTheLetEffects)
{
    PropertyBag bolsa;
    bolsa.Set(QStringLiteral("buttonstyle"), 2);
    bolsa.Set(QStringLiteral("CAPTION"), QStringLiteral("&Guardar"));
    bolsa.Set(QStringLiteral("tOoLtIp"), QStringLiteral("Ayuda"));
    bolsa.Set(QStringLiteral("backcolor"), 0x123456);
    bolsa.Set(QStringLiteral("colorscheme"), 1);
    bolsa.Set(QStringLiteral("Enabled"), false);
    Boton b;
    b.modelo.ReadProperties(bolsa);
    EXPECT_EQ(b.modelo.ButtonStyle(), 2);
    EXPECT_EQ(b.modelo.Caption(), QStringLiteral("&Guardar"));
    EXPECT_EQ(b.modelo.Tooltip(), QStringLiteral("Ayuda"));
    // The BackColor Let would have moved the scheme to 3, the ButtonStyle Let would have recoloured the button.
    EXPECT_EQ(b.modelo.BackColor(), 0x123456);
    EXPECT_EQ(b.modelo.ColorScheme(), 1);
    EXPECT_FALSE(b.modelo.Enabled());
    // The access key is the letter after the ampersand, given in lower case: "&Guardar" yields
    // 'g'.
    EXPECT_EQ(b.modelo.AccessKey(), QChar('g'));
    // Loading reports no property change to the host, yet it must still ask for a new appearance
    // and region, at least once each.
    EXPECT_TRUE(b.host.cambios.isEmpty());
    EXPECT_GE(b.host.apariencias, 1);
    EXPECT_GE(b.host.regiones, 1);

    // Round trip: what was written reads back the same.
    PropertyBag escrita;
    b.modelo.WriteProperties(escrita);
    Boton otro;
    otro.modelo.ReadProperties(escrita);
    PropertyBag otraVez;
    otro.modelo.WriteProperties(otraVez);
    // The loop below walks only the first bag's names, so this comparison is what catches a key
    // that appears in the second bag alone.
    EXPECT_EQ(otraVez.Names(), escrita.Names());
    for (const auto &n : escrita.Names())
        EXPECT_EQ(otraVez.ReadProperty(n, {}), escrita.ReadProperty(n, {})) << n.toStdString();
}

TEST(PropertyBag, ToolbarKeysReadBackTheirDefaults)
{
    PropertyBag bolsa;
    bolsa.Set(QStringLiteral("ButtonStyle"), 6);
    bolsa.Set(QStringLiteral("ColorScheme"), 3);
    // As a signed 32-bit number this has the bits 0x8000000F. The getter must give back those same
    // bits, not a resolved colour.
    bolsa.Set(QStringLiteral("BackColor"), -2147483633);
    bolsa.Set(QStringLiteral("Font"), QVariant::fromValue(ButtonFont {QStringLiteral("Tahoma"), 8.25}));
    // An empty caption is a stored value, unlike a missing key, which would read as "vxbutton1".
    bolsa.Set(QStringLiteral("Caption"), QString());
    bolsa.Set(QStringLiteral("HandPointer"), true);
    bolsa.Set(QStringLiteral("PictureShadow"), true);
    // Zero must survive the read, since a missing key would give 2.
    bolsa.Set(QStringLiteral("PictureEffectOnDown"), 0);
    bolsa.Set(QStringLiteral("CaptionEffects"), 0);
    bolsa.Set(QStringLiteral("TooltipBackColor"), 0);
    bolsa.Set(QStringLiteral("PictureNormal"), QVariant::fromValue(Imagen32()));
    Boton b;
    b.modelo.ReadProperties(bolsa);
    // PictureEffectOnOver, ShowFocusRect, UseMaskColor and Mode are not in the bag, so these
    // checks show what their absence means.
    EXPECT_EQ(b.modelo.PictureEffectOnOver(), 1);
    EXPECT_FALSE(b.modelo.ShowFocusRect());
    EXPECT_TRUE(b.modelo.UseMaskColor());
    EXPECT_EQ(b.modelo.BackColor(), static_cast<int32_t>(0x8000000F));
    EXPECT_EQ(b.modelo.ColorScheme(), 3);
    EXPECT_EQ(b.modelo.PictureEffectOnDown(), 0);
    EXPECT_EQ(b.modelo.Mode(), 0);
    EXPECT_EQ(b.modelo.PictureNormal(), Imagen32());
    EXPECT_TRUE(b.modelo.Caption().isEmpty());
    EXPECT_TRUE(b.modelo.HandPointer());
}

TEST(PropertyBag, NewControlSetsItsOwnValues)
{
    Boton b;
    // A new control does not start from the missing-key defaults: its style is 13 instead of 1,
    // and its hover picture effect 0 instead of 1.
    b.modelo.InitProperties(QStringLiteral("vxbutton3"));
    EXPECT_EQ(b.modelo.ButtonStyle(), 13);
    EXPECT_EQ(b.modelo.ColorScheme(), 0);
    EXPECT_EQ(b.modelo.Caption(), QStringLiteral("vxbutton3"));
    EXPECT_EQ(b.modelo.Font().name, QStringLiteral("Tahoma"));
    EXPECT_EQ(b.modelo.Font().size, b.host.fuenteAmbiente.size);
    // Style 13 keeps its BackColor (0) and shows no focus rectangle after SetStyleColors.
    EXPECT_EQ(b.modelo.BackColor(), 0);
    EXPECT_FALSE(b.modelo.ShowFocusRect());
    EXPECT_EQ(b.modelo.ForeColor(), static_cast<int32_t>(b.colores.Colour(SystemColours::ButtonText)));
    EXPECT_EQ(b.modelo.PictureEffectOnOver(), 0);
    EXPECT_EQ(b.modelo.PictureOpacity(), 255);
    EXPECT_TRUE(b.modelo.UseMaskColor());
    EXPECT_EQ(b.modelo.MaskColor(), 0xE0E0E0);

    PropertyBag escrita;
    b.modelo.WriteProperties(escrita);
    EXPECT_EQ(escrita.ReadProperty(QStringLiteral("buttonstyle"), {}), QVariant(13));
    // Zero has to be written here, because leaving the key out would make the next load read 1.
    EXPECT_EQ(escrita.ReadProperty(QStringLiteral("PictureEffectOnOver"), {}), QVariant(0));
    EXPECT_FALSE(escrita.Contains(QStringLiteral("CaptionEffects")));
    EXPECT_FALSE(escrita.Contains(QStringLiteral("MaskColor")));
}

TEST(PropertyBag, MalformedValuesReadAsDefaults)
{
    PropertyBag bolsa;
    // Each key holds something its property cannot take: text for a picture, a number for a font,
    // and an opacity far above 255. The load must still end with usable values.
    bolsa.Set(QStringLiteral("PictureNormal"), QStringLiteral("no es una imagen"));
    bolsa.Set(QStringLiteral("Font"), 12);
    bolsa.Set(QStringLiteral("PictureOpacity"), 9000);
    Boton b;
    b.modelo.ReadProperties(bolsa);
    EXPECT_TRUE(b.modelo.PictureNormal().IsEmpty());
    EXPECT_EQ(b.modelo.Font(), b.host.fuenteAmbiente);
    EXPECT_EQ(b.modelo.PictureOpacity(), 255);
}
