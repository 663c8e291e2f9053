// Every data file the presentation loads, by the scene that first loads it. Shared by the pack
// generator's tests and `tessarvane-assets check`.
#pragma once

#include <cstddef>

// Texture and HeightMap share a file format; the kind separates files read as height data from
// ordinary pictures.
enum class ManifestKind {
    Texture,   // scrambled JPEG; a missing or broken one stops the program at start-up
    HeightMap, // scrambled JPEG read as a height map for a normal map; stops the program too
    Model,     // scrambled 3DS; a missing one leaves an empty mesh slot
    Music,     // Ogg Vorbis; without it the program stops (or plays silent with music off)
};

struct ManifestEntry {
    // Relative to the run directory and spelled exactly as the generator's asset paths, so entries
    // and generated files can be matched by comparing strings.
    const char* path;
    ManifestKind kind;
    // Scene label for messages. Many entries share one label, so it is not a key.
    const char* usedBy;
};

// An RGB picture and the picture whose green channel becomes its alpha; the loader expects
// both to have the same size.
struct ManifestAlphaPair {
    // Both members name paths that also appear in kManifest; the pair adds only the size
    // constraint between them.
    const char* colour;
    const char* alpha;
};

// Kept as its own constant so the table entry and any code looking for the track use one spelling,
// spaces and brackets included.
inline constexpr const char* kMusicPath = "music/[zEPHiR and Morvandel] Solvenheart Tears.ogg";

// Entries follow loading order scene by scene. textures/envmap5a.jpg and meshes/envmap5a.jpg are
// distinct entries and distinct files, and the two HeightMap entries are cloudalpha.jpg and
// water.jpg.
inline constexpr ManifestEntry kManifest[] = {
    {"textures/loading.jpg", ManifestKind::Texture, "loading screen"},
    {"textures/superfilm3.jpg", ManifestKind::Texture, "film grain"},
    // Logo scene.
    {"textures/gradient13.jpg", ManifestKind::Texture, "logo scene"},
    {"textures/blob41b.jpg", ManifestKind::Texture, "logo scene"},
    {"textures/clouds4.jpg", ManifestKind::Texture, "logo scene"},
    {"textures/qrvr.jpg", ManifestKind::Texture, "logo scene"},
    {"textures/tessalogo3.jpg", ManifestKind::Texture, "logo scene"},
    {"textures/tessalogo3alpha.jpg", ManifestKind::Texture, "logo scene"},
    {"meshes/lighttest.3ds", ManifestKind::Model, "logo scene"},
    // Island scene.
    {"textures/gcaustic.jpg", ManifestKind::Texture, "island scene"},
    {"textures/Lines.jpg", ManifestKind::Texture, "island scene"},
    {"textures/gradient13ab.jpg", ManifestKind::Texture, "island scene"},
    {"textures/cross.jpg", ManifestKind::Texture, "island scene"},
    {"textures/strips.jpg", ManifestKind::Texture, "island scene"},
    {"textures/stripsv.jpg", ManifestKind::Texture, "island scene"},
    {"textures/overlay1.jpg", ManifestKind::Texture, "island scene"},
    {"meshes/island.3ds", ManifestKind::Model, "island scene"},
    {"meshes/fan.3ds", ManifestKind::Model, "island scene"},
    {"meshes/saw.3ds", ManifestKind::Model, "island scene"},
    {"meshes/thequad.3ds", ManifestKind::Model, "island scene"},
    // Water scene (loaded third; the music starts after it).
    {"meshes/water.3ds", ManifestKind::Model, "water scene"},
    {"meshes/envmap5a.jpg", ManifestKind::Texture, "water scene"},
    {"textures/faces.jpg", ManifestKind::Texture, "water scene"},
    {"meshes/waterholder.3ds", ManifestKind::Model, "water scene"},
    {"meshes/second-1.3ds", ManifestKind::Model, "water scene"},
    {"meshes/second-fish.3ds", ManifestKind::Model, "water scene"},
    {"meshes/hourglass.3ds", ManifestKind::Model, "water scene"},
    {"meshes/hoursand.3ds", ManifestKind::Model, "water scene"},
    {"meshes/second-bee2.3ds", ManifestKind::Model, "water scene"},
    {"meshes/musicbox6.3ds", ManifestKind::Model, "water scene"},
    {"textures/cloudalpha.jpg", ManifestKind::HeightMap, "water scene"},
    {"textures/night_posx.jpg", ManifestKind::Texture, "water scene"},
    {"textures/night_negx.jpg", ManifestKind::Texture, "water scene"},
    {"textures/night_posy.jpg", ManifestKind::Texture, "water scene"},
    {"textures/night_negy.jpg", ManifestKind::Texture, "water scene"},
    {"textures/night_posz.jpg", ManifestKind::Texture, "water scene"},
    {"textures/night_negz.jpg", ManifestKind::Texture, "water scene"},
    {"textures/Shadowbox.jpg", ManifestKind::Texture, "water scene"},
    {"textures/more.jpg", ManifestKind::Texture, "water scene"},
    {"textures/squared.jpg", ManifestKind::Texture, "water scene"},
    {"meshes/wood02.jpg", ManifestKind::Texture, "water scene"},
    {kMusicPath, ManifestKind::Music, "music"},
    // Shark scene.
    {"textures/shadow.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/border.jpg", ManifestKind::Texture, "shark scene"},
    {"meshes/holes.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/water.jpg", ManifestKind::HeightMap, "shark scene"},
    {"textures/fin.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/sharkshadow.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/line.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/flow.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/clouds3.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/cloud3alpha.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/polaroid.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/256cw.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/g1.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/g2.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/g3.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/g4.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/g5.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/g6.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/g7.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/g8.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/g9.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/g10.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/strip.jpg", ManifestKind::Texture, "shark scene"},
    {"meshes/curlycurl.3ds", ManifestKind::Model, "shark scene"},
    {"meshes/middle.3ds", ManifestKind::Model, "shark scene"},
    {"meshes/shark2.3ds", ManifestKind::Model, "shark scene"},
    {"meshes/shark3.3ds", ManifestKind::Model, "shark scene"},
    {"meshes/intro.3ds", ManifestKind::Model, "shark scene"},
    {"meshes/apes.3ds", ManifestKind::Model, "shark scene"},
    {"meshes/face2.3ds", ManifestKind::Model, "shark scene"},
    {"meshes/facebix.3ds", ManifestKind::Model, "shark scene"},
    {"meshes/surround.3ds", ManifestKind::Model, "shark scene"},
    {"textures/cred2.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/cred1.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/cred3.jpg", ManifestKind::Texture, "shark scene"},
    {"textures/cred4.jpg", ManifestKind::Texture, "shark scene"},
    // Twirl scene.
    {"meshes/twirl-empty.3ds", ManifestKind::Model, "twirl scene"},
    {"meshes/holderdown.3ds", ManifestKind::Model, "twirl scene"},
    {"meshes/curlybox.3ds", ManifestKind::Model, "twirl scene"},
    {"textures/1night_posx.jpg", ManifestKind::Texture, "twirl scene"},
    {"textures/1night_negx.jpg", ManifestKind::Texture, "twirl scene"},
    {"textures/1night_posy.jpg", ManifestKind::Texture, "twirl scene"},
    {"textures/1night_negy.jpg", ManifestKind::Texture, "twirl scene"},
    {"textures/1night_posz.jpg", ManifestKind::Texture, "twirl scene"},
    {"textures/1night_negz.jpg", ManifestKind::Texture, "twirl scene"},
    {"textures/blobor2.jpg", ManifestKind::Texture, "twirl scene"},
    {"textures/starburst2.jpg", ManifestKind::Texture, "twirl scene"},
    {"textures/envmap5a.jpg", ManifestKind::Texture, "twirl scene"},
    {"textures/leaf.jpg", ManifestKind::Texture, "twirl scene"},
    {"textures/leafa.jpg", ManifestKind::Texture, "twirl scene"},
    // Moon scene.
    {"textures/moonalpha.jpg", ManifestKind::Texture, "moon scene"},
    {"textures/rose.jpg", ManifestKind::Texture, "moon scene"},
    {"textures/barbwire.jpg", ManifestKind::Texture, "moon scene"},
    {"textures/barbwirea.jpg", ManifestKind::Texture, "moon scene"},
    {"textures/barbwirear.jpg", ManifestKind::Texture, "moon scene"},
    {"meshes/house1.3ds", ManifestKind::Model, "moon scene"},
    {"meshes/moon.3ds", ManifestKind::Model, "moon scene"},
    {"textures/bird0.jpg", ManifestKind::Texture, "moon scene"},
    {"textures/bird1.jpg", ManifestKind::Texture, "moon scene"},
    {"textures/bird2.jpg", ManifestKind::Texture, "moon scene"},
    {"textures/bird3.jpg", ManifestKind::Texture, "moon scene"},
    {"textures/bird4.jpg", ManifestKind::Texture, "moon scene"},
    {"textures/bird5.jpg", ManifestKind::Texture, "moon scene"},
    {"textures/bird6.jpg", ManifestKind::Texture, "moon scene"},
    {"textures/bird7.jpg", ManifestKind::Texture, "moon scene"},
};

// textures/cloudalpha.jpg is also a HeightMap entry in kManifest, so one file serves both roles.
// Its size must stay equal to textures/256cw.jpg; the catalog makes both at 256.
inline constexpr ManifestAlphaPair kAlphaPairs[] = {
    {"textures/tessalogo3.jpg", "textures/tessalogo3alpha.jpg"},
    {"textures/clouds3.jpg", "textures/cloud3alpha.jpg"},
    {"textures/256cw.jpg", "textures/cloudalpha.jpg"},
    {"textures/leaf.jpg", "textures/leafa.jpg"},
    {"textures/barbwire.jpg", "textures/barbwirea.jpg"},
};
