// Every JPEG file the presentation loads, with the recipe that makes it.
#include "tex_recipes.h"

namespace {
// Leaves recipe empty and scrambled at its default of true, so the recipe key depends only on
// path, texture code and mask. The picture is computed and encoded only when a worker calls build.
PackAsset jpegAsset(std::string path, std::function<Image()> make, double weight = 1.0) {
    PackAsset a;
    a.path = std::move(path);
    a.group = AssetGroup::Texture;
    a.weight = weight;
    a.build = [make] { return encodeJpeg(make()); };
    return a;
}

// The six faces of a sky box, each its own asset (they share nothing but the recipe).
void addSkyBox(std::vector<PackAsset>& out, const std::string& prefix, uint32_t seed, Rgb a, Rgb b,
               float density) {
    // Paths come out as prefix plus face, for example "textures/night_posx.jpg". Each face has
    // weight 3 and is built on its own thread slot, so the same seed and colours give a matching
    // set.
    static const char* faces[6] = {"posx", "negx", "posy", "negy", "posz", "negz"};
    for (int f = 0; f < 6; ++f) {
        out.push_back(jpegAsset(
            "textures/" + prefix + faces[f] + ".jpg",
            [=] { return starSkyFace(512, f, seed, a, b, density); }, 3.0));
    }
}
} // namespace

// Catalog order matters only as the tie-break among equal weights after the generator's stable
// sort.
std::vector<PackAsset> textureAssets() {
    std::vector<PackAsset> t;
    // Weight defaults to 1; heavier recipes pass 2 to 4 so they are scheduled earlier.
    auto add = [&](const char* path, std::function<Image()> make, double weight = 1.0) {
        t.push_back(jpegAsset(path, std::move(make), weight));
    };
    // Shared: loading picture and film grain.
    add("textures/loading.jpg", [] { return loadingPicture(512); });
    add("textures/superfilm3.jpg", [] { return filmGrain(256); });
    // Glows and sprites.
    add("textures/blob41b.jpg", [] { return roundGlow(256, {1.0f, 0.9f, 0.75f}, 1.0f); });
    add("textures/blobor2.jpg", [] { return roundGlow(256, {1.0f, 0.55f, 0.2f}, 1.6f); });
    add("textures/cross.jpg", [] { return crossSparkle(256); });
    add(
        "textures/starburst2.jpg", [] { return starBurst(512); }, 2.0);
    add("textures/more.jpg", [] { return flowerGlow(256); });
    add("textures/shadow.jpg", [] { return softEllipse(256, 1.35f); });
    add("textures/Shadowbox.jpg", [] { return softSquare(256); });
    // Gradients, lines and strips.
    add("textures/gradient13.jpg", [] { return beamGradient(256); });
    add("textures/gradient13ab.jpg", [] { return tubeGradient(256); });
    add("textures/line.jpg", [] { return strandLine(256); });
    add(
        "textures/Lines.jpg", [] { return projectedLines(512); }, 2.0);
    add("textures/strips.jpg", [] { return streakStrips(256, false); });
    add("textures/stripsv.jpg", [] { return streakStrips(256, true); });
    add(
        "textures/border.jpg", [] { return borderVignette(512); }, 2.0);
    add(
        "textures/qrvr.jpg", [] { return ringPlanes(512); }, 2.0);
    add("textures/overlay1.jpg", [] { return lightLeakOverlay(512); });
    // Clouds and water.
    add(
        "textures/clouds3.jpg", [] { return cloudAtlas(512, false); }, 2.0);
    add(
        "textures/cloud3alpha.jpg", [] { return cloudAtlas(512, true); }, 2.0);
    add(
        "textures/clouds4.jpg", [] { return cloudSprite(512); }, 2.0);
    // Paired in kAlphaPairs with cloudalpha.jpg, so both are made at the same size, 256.
    add("textures/256cw.jpg", [] { return puffColour(256); });
    add("textures/cloudalpha.jpg", [] { return puffAlpha(256); });
    add("textures/water.jpg", [] { return waterHeights(512); });
    add(
        "textures/gcaustic.jpg", [] { return caustics(512); }, 3.0);
    add("textures/flow.jpg", [] { return flowStreaks(512); });
    // Skies, moon and materials.
    addSkyBox(t, "night_", 6101, {0.25f, 0.35f, 0.9f}, {0.7f, 0.3f, 0.8f}, 0.45f);
    addSkyBox(t, "1night_", 6203, {0.8f, 0.45f, 0.25f}, {0.3f, 0.5f, 0.9f}, 0.6f);
    add(
        "textures/moonalpha.jpg", [] { return moonDisc(512); }, 4.0);
    add("textures/envmap5a.jpg", [] { return environmentMap(256); });
    // Same recipe as textures/envmap5a.jpg but a separate asset with its own key and stamp, built
    // a second time.
    add("meshes/envmap5a.jpg", [] { return environmentMap(256); });
    add(
        "meshes/holes.jpg", [] { return perforatedPlate(512); }, 2.0);
    add("meshes/wood02.jpg", [] { return woodGrain(512); });
    add(
        "textures/squared.jpg", [] { return squaredTiles(512); }, 2.0);
    add(
        "textures/faces.jpg", [] { return faceMosaic(512); }, 2.0);
    // Figures.
    for (int k = 0; k < 8; ++k) {
        add(("textures/bird" + std::to_string(k) + ".jpg").c_str(),
            [k] { return birdFrame(256, k); }, 2.0);
    }
    add("textures/leaf.jpg", [] { return leafColour(256); });
    add("textures/leafa.jpg", [] { return leafAlpha(256); });
    add(
        "textures/rose.jpg", [] { return rose(512); }, 3.0);
    // barbwire.jpg and barbwirea.jpg form an alpha pair, so both keep the same 256 by 512 size.
    add(
        "textures/barbwire.jpg", [] { return barbedWire(256, 512, false); }, 2.0);
    add(
        "textures/barbwirea.jpg", [] { return barbedWire(256, 512, true); }, 2.0);
    add(
        "textures/barbwirear.jpg", [] { return barbedRibbon(512, 256); }, 2.0);
    add("textures/fin.jpg", [] { return sharkFin(256); });
    add(
        "textures/sharkshadow.jpg", [] { return sharkShadow(256); }, 2.0);
    add("textures/polaroid.jpg", [] { return polaroidFrame(512); });
    // File numbers start at 1 while the photograph index starts at 0, so g1.jpg is index 0 and
    // g10.jpg is index 9.
    for (int k = 1; k <= 10; ++k) {
        add(("textures/g" + std::to_string(k) + ".jpg").c_str(),
            [k] { return photograph(256, k - 1); }, 2.0);
    }
    // Typeset.
    add("textures/tessalogo3.jpg", [] { return logoColour(512); });
    add("textures/tessalogo3alpha.jpg", [] { return logoAlpha(512); });
    // cred1.jpg to cred4.jpg map to card indexes 0 to 3.
    for (int k = 1; k <= 4; ++k) {
        add(("textures/cred" + std::to_string(k) + ".jpg").c_str(),
            [k] { return creditCard(512, k - 1); });
    }
    add("textures/strip.jpg", [] { return titleStrip(512); });
    return t;
}
