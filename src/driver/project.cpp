/*
 * Placeholder project entry points: each records a stub hit under one component name and does
 * nothing else, and the three that return a status return unimplemented.
 */
#include "driver/project.h"

#include "driver/compiler.h"

static constexpr const char* kComponent = "project.project";

zrv_status zrv_project_init(zrv_project*) {
    zrv_stub_hit(kComponent, "zrv_project_init");
    return ZRV_STATUS_UNIMPLEMENTED;
}

zrv_status zrv_project_load_manifest(zrv_project*, const char*) {
    zrv_stub_hit(kComponent, "zrv_project_load_manifest");
    return ZRV_STATUS_UNIMPLEMENTED;
}

zrv_status zrv_project_plan(zrv_project*) {
    zrv_stub_hit(kComponent, "zrv_project_plan");
    return ZRV_STATUS_UNIMPLEMENTED;
}

void zrv_project_release(zrv_project*) { zrv_stub_hit(kComponent, "zrv_project_release"); }
