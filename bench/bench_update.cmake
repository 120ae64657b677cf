target_link_libraries(bench_update PRIVATE darvell_updater_engine darvell_unzip darvell_pack
    darvell_standin_fileserver ZLIB::ZLIB)
