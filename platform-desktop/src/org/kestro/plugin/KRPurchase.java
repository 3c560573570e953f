package org.kestro.plugin;

import org.kestro.desktop.SandboxStore;

// The store plug-in: on the desktop every call goes to the sandbox store.
public final class KRPurchase {
    private KRPurchase() {}

    public static void ClearSkuList() {
        SandboxStore.clearSkuList();
    }

    public static void AddSku(String sku) {
        SandboxStore.addSku(sku);
    }

    public static void RequestSkuList() {
        SandboxStore.requestSkuList();
    }

    public static void purchase(String sku) {
        SandboxStore.purchase(sku);
    }

    public static void endTransaction(String tokenOrReceipt) {
        SandboxStore.endTransaction(tokenOrReceipt);
    }

    public static void retryTransaction() {
        SandboxStore.retryTransaction();
    }

    public static void restoreTransaction() {
        SandboxStore.restoreTransaction();
    }
}
