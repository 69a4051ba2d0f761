#pragma once
// The weapons' pictures, made by code and reached by name:
// sprites "wpn_stick", "wpn_stick_grip", "wpn_baton", "wpn_dagger_blade",
// "wpn_dagger_hilt", "wpn_nunchaku", "wpn_chain", "wpn_axe_handle",
// "wpn_axe_head", "wpn_saw_disc", "wpn_gun", "wpn_gun_grip", "wpn_mac10",
// "wpn_muzzle", "wpn_bullet". Shapes are white or grey, so a renderer's
// colour tints them. (Their clips "shot" and "saw" are made with every other
// clip, see ClipBuilder.h.)
namespace brunthe::WeaponAssets {

// Registers whatever is missing (cheap after the first call).
void registerAll();

}  // namespace brunthe::WeaponAssets
