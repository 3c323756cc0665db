// Project manifests: not built yet; every entry point reports so.
#pragma once
#include "support/status.h"

struct zrv_project {
    int reserved;
};

zrv_status zrv_project_init(zrv_project* project);
zrv_status zrv_project_load_manifest(zrv_project* project, const char* path);
zrv_status zrv_project_plan(zrv_project* project);
void zrv_project_release(zrv_project* project);
