/*
 * Hands out the installed SDK, or else a desktop sandbox built on first request and kept
 * afterwards.
 */
#include "shop/KROfferWallSdk.h"

#include "shop/DesktopOfferWall.h"

namespace {

KROfferWallSdk* g_installed = nullptr;

}  // namespace

KROfferWallSdk* KROfferWallSdk::getInstance() {
    static DesktopOfferWall sandbox;
    return g_installed ? g_installed : &sandbox;
}

void KROfferWallSdk::setInstance(KROfferWallSdk* sdk) {
    g_installed = sdk;
}
